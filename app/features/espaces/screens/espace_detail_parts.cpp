/*
 * Builds the display widgets of a space's page and refills them when the space is loaded again.
 * The header and the photo strip are created once, empty, and take their content through
 * setEspace() and setPhotos(); the info card and the free functions build their content once from
 * their arguments. Colours are mostly left to the style sheet, through dynamic properties such as
 * "spacePill" or "addTile". User actions leave the strip as signals, so these widgets change no
 * data themselves.
 */
#include "features/espaces/screens/espace_detail_parts.h"

#include "features/espaces/espace_types.h"
#include "features/espaces/screens/photo_view.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace espace_detail {

// The Maximum policy keeps the pill at its text's width when a layout has room to spare.
QLabel* badge(const QString& label, const QString& tone, QWidget* parent) {
    QLabel* pill = plainLabel(label, parent);
    pill->setProperty("spacePill", tone);
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

EspaceHeader::EspaceHeader(QWidget* parent)
    : QFrame(parent), m_type(badge({}, u"info"_s, this)), m_count(badge({}, u"accent"_s, this)),
      m_nom(textLabel({}, TextStyle::TitleLarge, this)), m_commune(plainLabel({}, this)) {
    setObjectName(u"entete"_s);
    setProperty("photoStrip", true);
    m_type->setObjectName(u"typePill"_s);
    m_count->setObjectName(u"reservationsPill"_s);
    m_nom->setObjectName(u"nomEspace"_s);
    m_nom->setWordWrap(false);
    // A long name must not widen the page: with Ignored, the label takes the width the layout
    // gives it, and fitName() then fits the text to that width. Word wrap is off because the line
    // breaks are put in by hand.
    m_nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's width is known only once it is laid out and changes with the window, so its
    // resizes are watched to fit the name again.
    m_nom->installEventFilter(this);
    m_commune->setObjectName(u"communeEspace"_s);
    setTextStyle(m_commune, TextStyle::BodySmall);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 10);
    layout->setSpacing(6);
    auto* pills = new QHBoxLayout;
    pills->addWidget(m_type);
    pills->addStretch();
    pills->addWidget(m_count);
    layout->addLayout(pills);
    layout->addWidget(m_nom);
    auto* place = new QHBoxLayout;
    place->setSpacing(4);
    place->addWidget(new IconLabel(0xe55f, 14, &AppColorsData::textMuted, this));
    place->addWidget(m_commune, 1);
    layout->addLayout(place);
}

void EspaceHeader::setEspace(const EspaceRecord& espace) {
    m_type->setText(espace_types::shortLabel(espace.type));
    m_type->setVisible(true);
    m_count->setText(QString::number(espace.reservations) + u" rés."_s);
    // Runs of spaces and line breaks become single spaces, so the only breaks shown are those of
    // fitName(). A missing name gives an empty label.
    m_fullName = espace.nomRecu.value_or(QString()).simplified();
    // The tooltip holds the whole name, since the label may show only part of it.
    m_nom->setToolTip(m_fullName);
    fitName();
    m_commune->setText(espace.commune);
}

bool EspaceHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nom && event->type() == QEvent::Resize)
        fitName();
    // The event is passed on, so the label still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

// Starts from m_fullName, not from the label's text, so a name cut at a narrow width comes back
// when the label widens. The text is set only when it changes, to spare a new layout on each
// resize.
void EspaceHeader::fitName() {
    const QString text = linesWithin(m_fullName, m_nom->font(), m_nom->contentsRect().width(), 2).join(u'\n');
    if (m_nom->text() != text)
        m_nom->setText(text);
}

PhotoStrip::PhotoStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(u"photoStrip"_s);
    setProperty("photoStrip", true);
    // Margins of 8 above and below leave 74, the height of the add tile and of the thumbnails.
    setFixedHeight(90);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(6);
    auto* add = new QPushButton(this);
    add->setObjectName(u"ajouterPhoto"_s);
    add->setProperty("addTile", true);
    add->setFixedSize(70, 74);
    // The visible word is a child label and the button's own text is empty, so assistive tools
    // need the name given here.
    add->setAccessibleName(u"Ajouter"_s);
    auto* addLayout = new QVBoxLayout(add);
    addLayout->setContentsMargins(2, 6, 2, 6);
    addLayout->setSpacing(2);
    addLayout->addWidget(new IconLabel(espace_icons::addPhoto, 22, &AppColorsData::gold, add), 0,
                         Qt::AlignHCenter);
    QLabel* addText = plainLabel(u"Ajouter"_s, add);
    addText->setAlignment(Qt::AlignCenter);
    setTextStyle(addText, TextStyle::BodySmall);
    addLayout->addWidget(addText);
    // The icon and the label cover the button; letting the mouse through makes a click on them
    // reach it. This must come after they are added, as findChildren() sees only the children
    // already there.
    for (QWidget* child : add->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(add, &QPushButton::clicked, this, &PhotoStrip::add);
    layout->addWidget(add);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget() makes the scroll area its owner.
    auto* row = new QWidget;
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    scroll->setWidget(row);
    layout->addWidget(scroll, 1);
}

// Replaces the whole row. takeAt() hands over only the layout item, so the widget is released
// separately, and later rather than at once because a thumbnail may still be handling the tap that
// led here. The stretch items have no widget.
void PhotoStrip::setPhotos(const QList<PhotoRecord>& photos) {
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Cleared along with the row, so thumbnails() does not return widgets waiting to be deleted;
    // it stays empty when there are no photos.
    m_thumbs.clear();
    if (photos.isEmpty()) {
        auto* none = new QFrame;
        none->setObjectName(u"aucunePhoto"_s);
        none->setProperty("addTile", true);
        auto* noneLayout = new QHBoxLayout(none);
        noneLayout->addStretch();
        noneLayout->addWidget(new IconLabel(espace_icons::camera, 18, &AppColorsData::textMuted, none));
        QLabel* text = plainLabel(u"Aucune photo disponible"_s, none);
        setTextStyle(text, TextStyle::BodySmall);
        noneLayout->addWidget(text);
        noneLayout->addStretch();
        m_row->addWidget(none, 1);
        return;
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        auto* thumb = new PhotoView(photos[i].url, PhotoView::Fit::Cover, 8);
        thumb->setObjectName(u"miniature"_s);
        thumb->setFixedSize(76, 74);
        thumb->setCursor(Qt::PointingHandCursor);
        thumb->setStar(photos[i].estPrincipale);
        // The index is the position in the list given to this call, so whoever receives open()
        // must look it up in that same list.
        connect(thumb, &PhotoView::tapped, this, [this, i] { emit open(int(i)); });
        m_row->addWidget(thumb);
        m_thumbs << thumb;
    }
    m_row->addStretch();
}

InfoCard::InfoCard(const QList<Row>& rows, QWidget* parent) : QFrame(parent) {
    setProperty("infoCard", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 13, 16, 13);
        line->setSpacing(18);
        line->addWidget(new IconLabel(rows[i].icon, 18, &AppColorsData::textMuted, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* label = textLabel(rows[i].label, TextStyle::BodySmall, row);
        QLabel* value = textLabel(rows[i].value, TextStyle::BodyMedium, row);
        texts->addWidget(label);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        layout->addWidget(row);
        // The value's label is kept, not its text, so value() reads what is really on screen.
        m_values.append({rows[i].label, value});
        // Dividers go between rows only: three rows get two, a single row none.
        if (i + 1 < rows.size()) {
            auto* divider = new QFrame(this);
            divider->setProperty("divider", true);
            divider->setFixedHeight(1);
            auto* indent = new QHBoxLayout;
            // 52 is the row's left margin of 16, the icon's 18 and the spacing of 18, so the
            // divider starts under the texts.
            indent->setContentsMargins(52, 0, 0, 0);
            indent->addWidget(divider);
            layout->addLayout(indent);
        }
    }
}

// The first match wins when two rows share a label; an unknown label gives an empty string.
QString InfoCard::value(const QString& label) const {
    for (const auto& [name, value] : m_values)
        if (name == label)
            return value->text();
    return {};
}

QStringList InfoCard::labels() const {
    QStringList out;
    for (const auto& entry : m_values)
        out << entry.first;
    return out;
}

QFrame* gestionInterneCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"gestionInterne"_s);
    card->setProperty("tone", u"info"_s);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new IconLabel(espace_icons::lock, 22, &AppColorsData::info, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(u"Espace de gestion interne"_s, TextStyle::TitleSmall, card));
    texts->addWidget(
        textLabel(u"Il reste dans l’application (caisse, réservations, calendrier) et n’est pas publié "
                  u"sur Tavikplace. Pour paraître sur le site, créez une annonce Tavikplace depuis « Mes "
                  u"espaces »."_s,
                  TextStyle::BodySmall, card));
    row->addLayout(texts, 1);
    return card;
}

QWidget* emptyTab(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"ongletVide"_s);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch();
    // This colour is a blend computed once, when the tab is built, while the other icons here are
    // given a theme field to read.
    layout->addWidget(
        new IconLabel(icon, 48, lerpColor(AppColors::of().textMuted, AppColors::of().background, 0.6), box),
        0, Qt::AlignHCenter);
    QLabel* titleLabel = textLabel(title, TextStyle::TitleSmall, box);
    titleLabel->setObjectName(u"ongletVideTitre"_s);
    QLabel* subtitleLabel = textLabel(subtitle, TextStyle::BodySmall, box);
    for (QLabel* label : {titleLabel, subtitleLabel}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
    return box;
}

QLabel* serviceChip(const QString& label, QWidget* parent) {
    QLabel* chip = badge(label, u"success"_s, parent);
    chip->setObjectName(u"service"_s);
    return chip;
}

// restyle() is called by hand because setChecked() runs before the connection exists, and emits
// nothing at all for a chip that starts off.
ToggleChip::ToggleChip(const QString& label, bool selected, QWidget* parent) : QPushButton(label, parent) {
    setCheckable(true);
    setChecked(selected);
    restyle();
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
}

// By the time toggled is emitted isChecked() already has the new state, so the style and the tick
// both follow it.
void ToggleChip::restyle() {
    setStyleProperty(this, "toggleChip", isChecked() ? u"on"_s : u"off"_s);
    setIcon(isChecked() ? materialQIcon(0xe5ca, AppColors::of().success, 14) : QIcon());
}

} // namespace espace_detail
