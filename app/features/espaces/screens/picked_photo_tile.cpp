/*
 * Offers the choice of a photo source, shows a picked photo as a tile with a remove button, lays
 * out the tile that adds more, and dresses the error view of a failed load. PickedPhotoTile
 * decodes and scales its bytes once, in the constructor; paintEvent then only centres the kept
 * pixmap under a rounded clip and adds the badge when setCover has turned it on. The tiles hold no
 * list of photos: they report clicks by signals, and their owner decides what to add or drop.
 */
#include "features/espaces/screens/picked_photo_tile.h"

#include "features/espaces/espace_types.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<ImageSource>> askPhotoSource(QString title) {
    auto* sheet = new SheetScaffold(title);
    sheet->setObjectName(u"sourcePhoto"_s);
    auto* gallery =
        new QPushButton(materialQIcon(espace_icons::photoLibrary, AppColors::gold(), 20), u"Galerie"_s);
    auto* camera =
        new QPushButton(materialQIcon(espace_icons::camera, AppColors::gold(), 20), u"Appareil photo"_s);
    gallery->setObjectName(u"galerie"_s);
    camera->setObjectName(u"appareilPhoto"_s);
    for (QPushButton* row : {gallery, camera}) {
        row->setProperty("variant", u"text"_s);
        sheet->column()->addWidget(row);
    }
    // The text given to close() is what the awaited openAsSheet() returns below, so these words
    // must match the comparison there.
    QObject::connect(gallery, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"galerie"_s); });
    QObject::connect(camera, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"camera"_s); });
    const QVariant chosen = co_await sheet->openAsSheet();
    // A result that is not text means neither row was pressed. After this test "camera" gives the
    // camera, and any other text the gallery.
    if (chosen.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return chosen.toString() == u"camera"_s ? ImageSource::camera : ImageSource::gallery;
}

// The view is returned without a parent: the caller must place it in a layout or delete it.
ErrorView* loadErrorView() {
    auto* error = new ErrorView(u"Erreur de chargement"_s);
    error->setObjectName(u"erreur"_s);
    for (QWidget* child : error->findChildren<QWidget*>())
        if (auto* icon = dynamic_cast<IconLabel*>(child)) {
            icon->setCodepoint(espace_icons::wifiOff);
            icon->setColor(AppColors::of().textMuted);
        }
    setStyleProperty(error->retryButton(), "variant", u"outlined"_s);
    error->retryButton()->setIcon(materialQIcon(espace_icons::refresh, AppColors::gold(), 18));
    return error;
}

PickedPhotoTile::PickedPhotoTile(const QByteArray& bytes, int side, QWidget* parent)
    : TapFrame(parent), m_remove(new QToolButton(this)) {
    setObjectName(u"photo"_s);
    // The size is fixed before the photo is scaled, because size() is the target of the scaling.
    // The shorter side is made to fit: a 400 x 300 photo in a tile of 100 becomes 133 x 100, and
    // paintEvent draws it from x = (100 - 133) / 2 = -16, which crops both sides.
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    QPixmap image;
    if (image.loadFromData(bytes))
        m_image = image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_remove->setObjectName(u"retirerPhoto"_s);
    m_remove->setAccessibleName(u"Retirer la photo"_s);
    m_remove->setProperty("removeBadge", true);
    m_remove->setFont(materialIconFont(14));
    m_remove->setText(materialIcon(espace_icons::close));
    m_remove->setFixedSize(22, 22);
    m_remove->move(side - 26, 4);
    connect(m_remove, &QToolButton::clicked, this, &PickedPhotoTile::removeClicked);
}

void PickedPhotoTile::setCover(bool cover) {
    m_cover = cover;
    update();
}

void PickedPhotoTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorsData& c = AppColors::of();
    QPainterPath clip;
    clip.addRoundedRect(rect(), 12, 12);
    // Set before anything is drawn, so the background and the photo both get the rounded corners.
    p.setClipPath(clip);
    p.fillRect(rect(), c.surface);
    if (!m_image.isNull())
        p.drawPixmap((width() - m_image.width()) / 2, (height() - m_image.height()) / 2, m_image);
    if (m_cover) {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        const QString label = u"Couverture"_s;
        // The width is measured with the same bold font that draws the label, plus 6 pixels on
        // each side. The badge ends 6 pixels above the bottom edge (24 - 18).
        const QRect badge(6, height() - 24, QFontMetrics(font).horizontalAdvance(label) + 12, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c.gold);
        p.drawRoundedRect(badge, 9, 9);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, label);
    }
}

AddPhotoTile::AddPhotoTile(const QString& text, int width, int height, QWidget* parent)
    : TapFrame(parent), m_text(textLabel(text, TextStyle::BodySmall)) {
    setObjectName(u"ajouterPhoto"_s);
    setProperty("addTile", true);
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(new IconLabel(espace_icons::addPhoto, 24, &AppColorsData::gold, this), 0,
                      Qt::AlignHCenter);
    m_text->setParent(this);
    m_text->setAlignment(Qt::AlignCenter);
    // The label lets the mouse through, so a click on the text counts as a click on the tile.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_text);
    layout->addStretch();
}

void AddPhotoTile::setText(const QString& text) {
    m_text->setText(text);
}
