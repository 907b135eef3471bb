/*
 * Builds the field technician's two entry sheets, one for incidents and one for equipment exits,
 * with the camera view, photo box and small scan dialog they rely on. A sheet enables its save
 * button while its required text is filled, checks its input again on submit, builds a record,
 * hands it to the callback given at construction, then closes. Photo and code capture are
 * coroutines that may outlive the sheet, so they hold a guarded pointer and test it after the
 * wait. The scan dialog passes its code back through the navigator as the dialog's result.
 */
#include "features/evenement/terrain/terrain_sheets.h"

#include "core/clock.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "platform/scanner/code_scanner.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/photo_frame.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"

#include "ui/list/row_canvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// Upper bound of the quantity field in the exit sheet; the lower bound, 1, is set where the field
// is configured.
constexpr qint64 kSortieMaximum = 100'000;

// Where a picture covers `area`, centred, its overflow cut off.
QRect coverRect(QSize picture, QSize area) {
    // Scales until both sides reach the area, so one side may stick out. A 640x480 picture in a
    // 300x300 area becomes 400x300 and is placed at x = (300 - 400) / 2 = -50, which loses 50
    // pixels on the left and 50 on the right.
    const QSize scaled = picture.scaled(area, Qt::KeepAspectRatioByExpanding);
    return {(area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2, scaled.width(),
            scaled.height()};
}

const QColor kIncidentRed = QColor::fromRgba(0xFFEF4444);
const QColor kSortieBlue = QColor::fromRgba(0xFF3B82F6);

// Returned without a parent: the layout the caller adds it to takes ownership. It stands in for
// the scaffold's own title, which both sheets hide.
QWidget* sheetHeader(char32_t icon, const QColor& colour, const QString& title) {
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 4);
    row->addWidget(new IconLabel(icon, 24, colour));
    row->addWidget(colourLabel(title, role(&AppColorsData::textPrimary), 18, true), 1);
    return head;
}

} // namespace

CameraPicture::CameraPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(u"camera"_s);
}

void CameraPicture::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

// An empty optional clears the error and lets the last picture show again, since setPicture leaves
// the error untouched.
void CameraPicture::setError(const std::optional<QString>& message) {
    m_error = message;
    update();
}

void CameraPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The error wins over the picture: a frame received earlier stays stored but is not drawn
    // while a message is set.
    if (m_error) {
        p.setPen(QColor(255, 255, 255, 153));
        p.setFont(RowCanvas::font(font(), 14, QFont::Normal));
        p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, *m_error);
        return;
    }
    // Until the first frame arrives the view stays plain black.
    if (m_picture.isNull())
        return;
    // Cover: the picture fills the view, its overflow cut.
    p.drawImage(coverRect(m_picture.size(), size()), m_picture);
}

_PhotoArea::_PhotoArea(QWidget* parent) : QAbstractButton(parent), m_clear(new QToolButton(this)) {
    setObjectName(u"photo"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(64);
    m_clear->setObjectName(u"effacerPhoto"_s);
    m_clear->setToolTip(u"Retirer la photo"_s);
    m_clear->setIcon(materialQIcon(event_icons::close, Qt::white, 14));
    m_clear->setFixedSize(24, 24);
    m_clear->setAutoRaise(true);
    m_clear->hide();
    m_ring = new ProgressRing(18, 2, AppColors::of(this).gold, this);
    m_ring->hide();
}

// A null image puts the box back to its empty state. The change between 64 and 120 pixels in
// height also leads to resizeEvent, which places the cross and the ring again. The ring's
// visibility is not touched here; it is settled by setBusy.
void _PhotoArea::setPhoto(const QImage& photo) {
    m_photo = photo;
    setFixedHeight(photo.isNull() ? 64 : 120);
    m_clear->setVisible(!photo.isNull());
    update();
}

void _PhotoArea::setBusy(bool busy) {
    m_busy = busy;
    // The ring shows only over the empty box. When a photo is being replaced, the old one stays on
    // view without a ring.
    m_ring->setVisible(busy && m_photo.isNull());
    update();
}

void _PhotoArea::resizeEvent(QResizeEvent*) {
    // Child widgets are placed by hand because the box has no layout. With a width of 300 the
    // cross lands at x = 300 - 24 - 6 = 270.
    m_clear->move(width() - m_clear->width() - 6, 6);
    m_ring->move(16, (height() - m_ring->height()) / 2);
}

void _PhotoArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppColorsData c = AppColors::of(this);
    const PhotoFrame frame = paintPhotoFrame(p, this, c.surface);
    const QPainterPath& clip = frame.outline;
    if (!m_photo.isNull()) {
        drawInFrame(p, frame, m_photo, coverRect(m_photo.size(), size()));
        p.setPen(QPen(c.success, 1.5));
        p.drawPath(clip);
        // The cross's round backing.
        QColor disc = c.error;
        // The disc takes the cross button's geometry, so it follows the button when the box is
        // resized. Children are painted after their parent, which leaves the cross on top of it.
        disc.setAlphaF(0.85);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(m_clear->geometry());
        return;
    }
    p.setPen(QPen(c.border, 1));
    p.drawPath(clip);
    // While busy, the camera icon gives up its place to the ring, which sits at the same left end
    // of the box.
    if (!m_busy) {
        p.setFont(materialIconFont(22));
        p.setPen(c.textMuted);
        p.drawText(QRect(12, 0, 28, height()), Qt::AlignCenter, materialIcon(event_icons::camera));
    }
    p.setFont(RowCanvas::font(font(), 14, QFont::Normal));
    p.setPen(c.textMuted);
    // Text starts at 48, right of the icon, and ends 8 pixels before the edge: 48 + (width - 56) =
    // width - 8.
    p.drawText(QRect(48, 0, width() - 56, height()), Qt::AlignVCenter | Qt::TextSingleLine,
               u"Ajouter une photo (optionnel)"_s);
}

_IncidentSheet::_IncidentSheet(std::function<void(IncidentItem)> onSave, QWidget* parent)
    : SheetScaffold(QString(), parent), m_onSave(std::move(onSave)), m_description(new QPlainTextEdit),
      m_photoArea(new _PhotoArea), m_equipement(iconLineEdit(u"equipement"_s, event_icons::inventory)),
      m_cout(iconLineEdit(u"cout"_s, event_icons::payments)),
      m_save(new ColourButton(event_icons::save, u"Enregistrer l'incident"_s, fixed(kIncidentRed))) {
    setObjectName(u"incidentSheet"_s);
    title()->hide();
    column()->addWidget(sheetHeader(event_icons::warning, kIncidentRed, u"Signaler un incident"_s));
    column()->addWidget(colourLabel(u"Type d'incident"_s, role(&AppColorsData::textMuted), 13));
    auto* chipsHost = new QWidget;
    auto* chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (TypeIncident type : type_incident::all()) {
        auto* chip = new Chip(type_incident::label(type), fixed(type_incident::colour(type)),
                              type_incident::icon(type));
        chip->setObjectName(u"type_"_s + type_incident::name(type));
        // select() finds the chip to check by comparing this property with the chosen type's name,
        // so both must come from type_incident::name.
        chip->setProperty("type", type_incident::name(type));
        connect(chip, &QAbstractButton::clicked, this, [this, type] { select(type); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    column()->addWidget(chipsHost);
    m_description->setObjectName(u"description"_s);
    m_description->setPlaceholderText(u"Description *"_s);
    setVisibleLines(m_description, 2, 2);
    column()->addWidget(m_description);
    column()->addWidget(m_photoArea);
    // Clicks are ignored while a capture is running, so the box cannot open the camera twice.
    connect(m_photoArea, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            _pickPhoto();
    });
    // Both copies must go: m_photo is what _submit saves, the area's image is only what is
    // displayed.
    connect(m_photoArea->clearButton(), &QToolButton::clicked, this, [this] {
        m_photo.reset();
        m_photoArea->setPhoto({});
    });
    auto* row = new QHBoxLayout;
    m_equipement->setPlaceholderText(u"Équipement"_s);
    row->addWidget(m_equipement, 0, Qt::AlignTop);
    m_cout->setPlaceholderText(u"Coût estimé (FCFA)"_s);
    acceptAmount(m_cout);
    row->addWidget(new CaptionedField({}, m_cout), 0, Qt::AlignTop);
    column()->addLayout(row);
    m_save->setObjectName(u"enregistrer"_s);
    m_save->setMinimumHeight(48);
    connect(m_save, &QAbstractButton::clicked, this, &_IncidentSheet::_submit);
    column()->addWidget(m_save);
    connect(m_description, &QPlainTextEdit::textChanged, this, &_IncidentSheet::updateSave);
    // Checks the chip that matches the default type; updateSave then disables saving, as the
    // description is still empty.
    select(TypeIncident::autre);
    updateSave();
}

// Sets the state of every chip, not just the clicked one, so exactly the chip of m_type ends up
// checked, even after a second click on it.
void _IncidentSheet::select(TypeIncident type) {
    m_type = type;
    for (QAbstractButton* chip : std::as_const(m_chips))
        chip->setChecked(chip->property("type").toString() == type_incident::name(type));
}

// A description made only of spaces counts as empty. _submit repeats the test because it can be
// called without the button.
void _IncidentSheet::updateSave() {
    m_save->setEnabled(!m_description->toPlainText().trimmed().isEmpty());
}

QCoro::Task<> _IncidentSheet::_pickPhoto() {
    QPointer<_IncidentSheet> self(this);
    // Set before the first suspension, so that a click arriving during the wait already finds the
    // sheet busy.
    m_busy = true;
    m_photoArea->setBusy(true);
    std::optional<PickedImage> picked;
    try {
        ImagePickOptions options;
        options.source = ImageSource::camera;
        options.jpegQuality = 70;
        options.maxWidth = 0;
        // Held in the coroutine's frame, the picker lives through the wait and is released when
        // the try block ends.
        const std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
        picked = co_await picker->pick(options);
    } catch (...) {
        // No photo and no message.
    }
    // The sheet may have been destroyed during the wait; no member may be touched before this
    // test.
    if (!self)
        co_return;
    // A cancelled or failed capture leaves an earlier photo in place, and the busy state is still
    // lifted below.
    if (picked) {
        m_photo = picked;
        m_photoArea->setPhoto(QImage::fromData(picked->bytes));
    }
    m_busy = false;
    m_photoArea->setBusy(false);
}

void _IncidentSheet::_submit() {
    const QString description = m_description->toPlainText().trimmed();
    const AmountReading cout = amountIn(m_cout);
    if (description.isEmpty() || !cout.refusal.isEmpty()) // a refused cost is said under it
        return;
    // Read once so that the id and createdAt describe the same instant.
    const QDateTime now = app_clock::now();
    IncidentItem item;
    // Milliseconds since the epoch followed by the type's name: ids differ unless two incidents of
    // one type are saved within the same millisecond.
    item.id = QString::number(now.toMSecsSinceEpoch()) + type_incident::name(m_type);
    item.type = m_type;
    item.description = description;
    // The photo is copied at save time rather than when taken, so pictures removed or replaced
    // before saving are never copied.
    if (m_photo) {
        try {
            item.photoPath = terrain_screen::keepPhoto(m_photo->bytes);
        } catch (...) {
            item.photoPath = m_photo->path; // the data folder refused the copy: the original stays in use
        }
    }
    if (!m_equipement->text().isEmpty())
        item.equipement = m_equipement->text().trimmed();
    // An empty cost leaves coutEstime at its default instead of recording a cost of zero.
    if (cout.value)
        item.coutEstime = double(*cout.value);
    item.createdAt = now;
    m_onSave(item);
    close();
}

_SortieSheet::_SortieSheet(std::function<void(SortieMateriel)> onSave, QWidget* parent)
    : SheetScaffold(QString(), parent), m_onSave(std::move(onSave)),
      m_equipement(iconLineEdit(u"equipement"_s, event_icons::inventory)),
      m_quantite(iconLineEdit(u"quantite"_s, event_icons::numbers)),
      m_notes(iconLineEdit(u"notes"_s, event_icons::notes)),
      m_save(new ColourButton(event_icons::add, u"Enregistrer la sortie"_s, fixed(kSortieBlue))) {
    setObjectName(u"sortieSheet"_s);
    title()->hide();
    column()->addWidget(sheetHeader(event_icons::inventory, kSortieBlue, u"Sortie matériel"_s));
    auto* first = new QHBoxLayout;
    m_equipement->setPlaceholderText(u"Équipement *"_s);
    first->addWidget(m_equipement, 1);
    auto* scan = new QToolButton;
    scan->setObjectName(u"scanner"_s);
    scan->setToolTip(u"Scanner le QR"_s);
    scan->setIcon(materialQIcon(event_icons::qrCodeScanner, kSortieBlue, 22));
    scan->setIconSize(QSize(22, 22));
    scan->setFixedSize(44, 44);
    auto* scanBox = new TintedBox(fixed(kSortieBlue), 0.10, 0.40);
    auto* scanLayout = new QHBoxLayout(scanBox);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    scan->setAutoRaise(true);
    scanLayout->addWidget(scan);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(scan, &QToolButton::clicked, this, [this] { _scanEquipement(); });
    first->addWidget(scanBox);
    column()->addLayout(first);
    auto* second = new QHBoxLayout;
    m_quantite->setPlaceholderText(u"Quantité *"_s);
    m_quantite->setText(u"1"_s);
    acceptWhole(m_quantite, {.minimum = 1, .maximum = kSortieMaximum});
    // The caption wrapper is kept as a member because _submit asks it to validate the quantity.
    m_quantiteField = new CaptionedField({}, m_quantite, checks::required(m_quantite, u"Requis"_s));
    second->addWidget(m_quantiteField, 0, Qt::AlignTop);
    m_notes->setPlaceholderText(u"Notes (optionnel)"_s);
    second->addWidget(m_notes, 0, Qt::AlignTop);
    column()->addLayout(second);
    m_save->setObjectName(u"enregistrer"_s);
    m_save->setMinimumHeight(48);
    connect(m_save, &QAbstractButton::clicked, this, &_SortieSheet::_submit);
    column()->addWidget(m_save);
    // Setting the text from a scan emits textChanged too, so a scanned code enables saving just as
    // typing does. The quantity does not affect the button; it is checked on submit.
    connect(m_equipement, &QLineEdit::textChanged, this, &_SortieSheet::updateSave);
    updateSave();
}

void _SortieSheet::updateSave() {
    m_save->setEnabled(!m_equipement->text().trimmed().isEmpty());
}

QCoro::Task<> _SortieSheet::_scanEquipement() {
    QPointer<_SortieSheet> self(this);
    const std::optional<QString> code = co_await _MiniScanDialog::scan();
    // A code replaces whatever was typed; closing the scanner without one leaves the field as it
    // was.
    if (self && code)
        m_equipement->setText(*code);
}

void _SortieSheet::_submit() {
    const QString equipement = m_equipement->text().trimmed();
    // validate() must pass before the quantity is read below, where value() on an empty optional
    // would throw.
    if (equipement.isEmpty() || !m_quantiteField->validate())
        return;
    const QDateTime now = app_clock::now();
    SortieMateriel sortie;
    sortie.id = QString::number(now.toMSecsSinceEpoch());
    sortie.equipement = equipement;
    sortie.quantite = amountIn(m_quantite).value.value(); // checked above
    if (!m_notes->text().isEmpty())
        sortie.notes = m_notes->text().trimmed();
    sortie.createdAt = now;
    m_onSave(sortie);
    close();
}

_MiniScanDialog::_MiniScanDialog(QWidget* parent)
    : QFrame(parent), m_scanner(platform::createScanner(this)), m_view(new CameraPicture(this)) {
    setObjectName(u"miniScan"_s);
    setFixedHeight(300);
    setProperty(Navigator::kDialogMargin, 20);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    auto* close = new QToolButton(m_view);
    close->setObjectName(u"fermer"_s);
    close->setToolTip(u"Fermer"_s);
    close->setAutoRaise(true);
    close->setIcon(materialQIcon(event_icons::close, Qt::white, 24));
    close->setFixedSize(40, 40);
    // Closes without a result, which scan() turns into an empty optional.
    connect(close, &QToolButton::clicked, this, [this] {
        m_scanner->stop();
        if (Navigator* nav = Navigator::instance())
            nav->close(this);
    });
    auto* overlay = new QVBoxLayout(m_view);
    overlay->setContentsMargins(8, 8, 8, 8);
    overlay->addWidget(close, 0, Qt::AlignRight | Qt::AlignTop);
    QLabel* caption = colourLabel(u"Scanner le QR équipement"_s, fixed(QColor(255, 255, 255, 179)), 14, true);
    overlay->addStretch(1);
    overlay->addWidget(caption, 0, Qt::AlignCenter);
    overlay->addStretch(1);
    connect(m_scanner.get(), &CodeScanner::frame, m_view, &CameraPicture::setPicture);
    connect(m_scanner.get(), &CodeScanner::startFailed, this, [this](const std::optional<QString>& message) {
        m_view->setError(message.value_or(u"Erreur caméra"_s));
    });
    connect(m_scanner.get(), &CodeScanner::detected, this, &_MiniScanDialog::_onDetect);
    // Started last, once the signals are connected, so that an immediate frame, failure or code is
    // not missed.
    m_scanner->start();
}

// Covers a dialog destroyed without a code or a click on the cross. After either of those, stop()
// is called a second time here.
_MiniScanDialog::~_MiniScanDialog() {
    if (m_scanner)
        m_scanner->stop();
}

void _MiniScanDialog::_onDetect(const QStringList& codes) {
    // Only the first code counts: "A12", "B7" yields "A12", while an empty first entry drops the
    // whole reading. m_taken keeps later detections from closing the dialog again.
    if (m_taken || codes.isEmpty() || codes.first().isEmpty())
        return;
    m_taken = true;
    m_scanner->stop();
    if (Navigator* nav = Navigator::instance())
        nav->close(this, codes.first());
}

// Without a navigator no dialog is created and the caller gets the same empty answer as for a
// closed one.
QCoro::Task<std::optional<QString>> _MiniScanDialog::scan() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return std::nullopt;
    const QVariant code = co_await nav->showDialog(new _MiniScanDialog);
    if (!code.isValid())
        co_return std::nullopt;
    co_return code.toString();
}
