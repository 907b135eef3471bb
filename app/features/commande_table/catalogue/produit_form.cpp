/*
 * Turns a stored product, or none, into editable widgets and back into a JSON object for the save
 * action. The constructor builds the fields, then loads the record into them and into state such
 * as _cat, _images and _options; refresh() and renderPhotos() redraw from that state after a
 * change. Option cards write straight into shared group and choice objects, while payload() reads
 * the text fields from their widgets. A save passes canSave(), fieldsRead() and payload() before
 * the action is awaited. Both form coroutines check a QPointer after waiting, since the form may
 * be gone by then.
 */
#include "features/commande_table/catalogue/produit_form.h"

#include "core/errors.h"
#include "core/services/image_upload_service.h"
#include "features/commande_table/catalogue/catalogue_icons.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/stored_figure.h"
#include "platform/visible_text.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/grab_bar.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/styled_frame.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/remote_pictures.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

using namespace Qt::StringLiterals;
namespace icons = catalogue_icons;

namespace menu_catalogue {

namespace {

// The outer side of a thumbnail. The picture itself takes 68 by 68, leaving a strip of 4 at the
// top and right for the remove badge to overhang.
constexpr int kPhotoSide = 72;
// Limits adding only: renderPhotos() draws each address held in _images, and the add tile goes
// once two are there.
constexpr int kMaxPhotos = 2;

// A scroll area as tall as its content, so the sheet takes the height it needs
// and scrolls only beyond the window's room.
class FormSheetScroll : public QScrollArea {
public:
    // The hint counts the vertical bar's width even while no bar shows, so its coming does not
    // squeeze the content below its own hint. With no content widget the inner size is QSize(),
    // that is -1 by -1.
    QSize sizeHint() const override {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return {inner.width() + verticalScrollBar()->sizeHint().width(), inner.height() + 2 * frameWidth()};
    }
};

// One photo of the product, read from its address, with its remove button.
class FormPhotoThumb : public QWidget {
public:
    // Thumbnails are thrown away and rebuilt at each renderPhotos(), so the picture store is
    // shared with the form and outlives any one of them.
    FormPhotoThumb(std::shared_ptr<RemotePictures> pictures, QString address, QWidget* parent)
        : QWidget(parent), m_pictures(std::move(pictures)), m_address(std::move(address)) {
        setObjectName(u"photo"_s);
        setFixedSize(kPhotoSide, kPhotoSide);
        setAccessibleName(u"Photo du produit"_s);
        m_pictures->request(m_address, this);
        m_remove = new QToolButton(this);
        m_remove->setObjectName(u"retirerPhoto"_s);
        m_remove->setAccessibleName(u"Retirer la photo"_s);
        m_remove->setProperty("removeBadge", true);
        m_remove->setFont(materialIconFont(14));
        m_remove->setText(materialIcon(icons::close));
        m_remove->setFixedSize(22, 22);
        // The badge sits in the top right corner, from x = 50 to 72 and y = 0 to 22, partly over
        // the picture, whose box ends at x = 68 and starts at y = 4.
        m_remove->move(kPhotoSide - 22, 0);
    }
    QToolButton* removeButton() const { return m_remove; }

protected:
    // The surface colour is painted first, so a photo still on its way shows as a plain rounded
    // square. The broken image icon comes only when the store reports a failure, not merely
    // because no picture is there yet.
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect box(0, 4, kPhotoSide - 4, kPhotoSide - 4);
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        p.setClipPath(clip);
        p.fillRect(box, c.surface);
        const QPixmap picture = m_pictures->filled(m_address, box.size());
        if (!picture.isNull()) {
            p.drawPixmap(box.topLeft(), picture);
        } else if (m_pictures->state(m_address) == RemotePictures::State::Failed) {
            p.setFont(materialIconFont(24));
            p.setPen(c.textMuted);
            p.drawText(box, Qt::AlignCenter, materialIcon(icons::brokenImage));
        }
    }

private:
    std::shared_ptr<RemotePictures> m_pictures;
    QString m_address;
    QToolButton* m_remove;
};

// A group's card or a choice's row the user took out stays until its deletion
// comes; it is marked so, as a row not shown yet is hidden too.
void takeOut(QWidget* widget) {
    widget->setProperty("takenOut", true);
    widget->hide();
    // Deletion is deferred because takeOut() runs inside the click of a button that lies within
    // this widget; deleting at once would destroy the sender while its signal is still being
    // handled.
    widget->deleteLater();
}

bool takenOut(const QWidget* widget, const QWidget* within) {
    // Climbs from the widget up to, but not including, `within`. A choice's field is thus taken
    // out when its row is, and also when the whole card around it is.
    for (const QWidget* w = widget; w && w != within; w = w->parentWidget())
        if (w->property("takenOut").toBool())
            return true;
    return false;
}

QLineEdit* countField(const QString& objectName, char32_t icon) {
    QLineEdit* edit = iconLineEdit(objectName, icon);
    acceptWhole(edit, {.maximum = 1'000'000});
    return edit;
}

QLineEdit* amountField(const QString& objectName, char32_t icon) {
    QLineEdit* edit = iconLineEdit(objectName, icon);
    acceptAmount(edit);
    return edit;
}

// The button is not checkable: its state lives in the "segment" property alone, which
// setSegmentOn() rewrites from the form's or the group's value. It starts off until that first
// call.
QPushButton* segmentButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("segment", u"off"_s);
    return button;
}

void setSegmentOn(QPushButton* button, bool on) {
    setStyleProperty(button, "segment", on ? u"on"_s : u"off"_s);
}

// A switch with its label before it.
QWidget* labelledSwitch(const QString& text, ToggleSwitch* toggle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(textLabel(text, TextStyle::BodyMedium, box));
    row->addWidget(toggle);
    return box;
}

// Which photo source the user chose; none when the sheet is dismissed.
QCoro::Task<std::optional<ImageSource>> askProduitPhotoSource() {
    auto* sheet = new SheetScaffold();
    sheet->setObjectName(u"sourcePhoto"_s);
    const QColor accent = AppColors::gold();
    auto* camera = new QPushButton(materialQIcon(icons::camera, accent, 20), u"Prendre une photo"_s, sheet);
    camera->setObjectName(u"prendrePhoto"_s);
    auto* gallery =
        new QPushButton(materialQIcon(icons::photoLibrary, accent, 20), u"Choisir dans la galerie"_s, sheet);
    gallery->setObjectName(u"galerie"_s);
    for (QPushButton* row : {camera, gallery}) {
        row->setProperty("variant", u"text"_s);
        sheet->column()->addWidget(row);
    }
    QObject::connect(camera, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"camera"_s); });
    QObject::connect(gallery, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"galerie"_s); });
    const QVariant chosen = co_await sheet->openAsSheet();
    // The two buttons close the sheet with a string, so a result of another type means that no
    // source was chosen.
    if (chosen.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return chosen.toString() == "camera"_L1 ? ImageSource::camera : ImageSource::gallery;
}

} // namespace

// An empty `produit` means a new product; this also decides the titles and whether stored figures
// are shown. The order matters: widgets first, then the record's values, then the change signals,
// and last the drawing, as refresh() uses the chips, both type buttons, the rental box and the
// save button without testing them.
_ProduitForm::_ProduitForm(std::optional<QJsonObject> produit, Save onSave, QWidget* parent)
    : SheetScaffold(produit ? u"Modifier le produit"_s : u"Nouveau produit"_s, parent),
      m_produit(std::move(produit)), m_onSave(std::move(onSave)),
      m_pictures(std::make_shared<RemotePictures>()) {
    setObjectName(u"_ProduitForm"_s);
    std::unique_ptr<ImagePicker> picker = platform::newImagePicker();
    // The desktop's picker only opens files: it has no camera to take a photo with.
    m_hasCamera = dynamic_cast<DesktopImagePicker*>(picker.get()) == nullptr;
    // The picker is moved only after the test above. Moved earlier, it would be null, the cast
    // would give null too, and m_hasCamera would be false with any picker.
    m_upload = std::make_shared<ImageUploadService>(std::move(picker));

    // Relies on SheetScaffold having a QVBoxLayout as its top layout, since a static_cast does not
    // check it. Index 0 puts the grab bar before what the scaffold has already laid out.
    auto* sheetLayout = static_cast<QVBoxLayout*>(layout());
    sheetLayout->insertWidget(0, sheetGrabBar(40, this), 0, Qt::AlignHCenter);

    auto* scroll = new FormSheetScroll;
    scroll->setObjectName(u"defilement"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 6, 0);
    col->setSpacing(12);
    scroll->setWidget(inner);
    column()->addWidget(scroll, 1);

    // Photos.
    QLabel* photosCaption = textLabel(u"Photos (1 à 2)"_s, TextStyle::BodySmall, inner);
    col->addWidget(photosCaption);
    m_photoRow = new QHBoxLayout;
    m_photoRow->setSpacing(8);
    col->addLayout(m_photoRow);

    // Name, description, category.
    _nomCtrl = iconLineEdit(u"nom"_s, icons::restaurantMenu);
    _nomCtrl->setPlaceholderText(u"Nom *"_s);
    col->addWidget(new CaptionedField(u"Nom *"_s, _nomCtrl));
    _descCtrl = new QPlainTextEdit(inner);
    _descCtrl->setObjectName(u"description"_s);
    _descCtrl->setPlaceholderText(u"Description"_s);
    _descCtrl->setTabChangesFocus(true);
    setVisibleLines(_descCtrl, 2, 2);
    col->addWidget(new CaptionedField(u"Description"_s, _descCtrl));
    auto* chipsHost = new QWidget(inner);
    auto* chips = new FlowLayout(chipsHost, 6);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const MenuCategorie& c : menuCategories) {
        auto* chip = new QPushButton(c.emoji + u' ' + c.label, chipsHost);
        chip->setObjectName(u"cat_"_s + c.key);
        chip->setProperty("toggleChip", u"off"_s);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, key = c.key] { chooseCategorie(key); });
        chips->addWidget(chip);
        // m_chips keeps the order of menuCategories, as refresh() pairs the two lists by index. A
        // chip skipped or sorted here would light the wrong category.
        m_chips.append(chip);
    }
    col->addWidget(chipsHost);

    // Price and availability.
    _prixCtrl = amountField(u"prix"_s, icons::payments);
    _prixCtrl->setPlaceholderText(u"Prix (FCFA) *"_s);
    m_dispoSwitch = new ToggleSwitch(inner);
    m_dispoSwitch->setObjectName(u"disponible"_s);
    m_dispoSwitch->setAccessibleName(u"Disponible"_s);
    connect(m_dispoSwitch, &ToggleSwitch::toggled, this, [this](bool on) { _dispo = on; });
    auto* priceRow = new QHBoxLayout;
    // The price is given a check of its own; the caution and stock fields below get none, as both
    // may be left blank.
    m_prixField = new CaptionedField(u"Prix (FCFA) *"_s, _prixCtrl, checks::amountAboveZero(_prixCtrl));
    priceRow->addWidget(m_prixField, 1);
    priceRow->addWidget(labelledSwitch(u"Disponible"_s, m_dispoSwitch, inner), 0, Qt::AlignBottom);
    col->addLayout(priceRow);

    // Sale or rental.
    m_vente = segmentButton(u"Vente"_s, u"vente"_s, inner);
    m_location = segmentButton(u"Location"_s, u"location"_s, inner);
    connect(m_vente, &QPushButton::clicked, this, [this] { chooseType(u"VENTE"_s); });
    connect(m_location, &QPushButton::clicked, this, [this] { chooseType(u"LOCATION"_s); });
    auto* types = new QHBoxLayout;
    types->setSpacing(0);
    types->addWidget(m_vente, 1);
    types->addWidget(m_location, 1);
    col->addLayout(types);
    // Hidden rather than removed when the type is not LOCATION. The fields keep their text, so
    // switching back shows it again, and payload() still reads the stock from there.
    m_rental = new QWidget(inner);
    m_rental->setObjectName(u"conditionsLocation"_s);
    auto* rentalCol = new QVBoxLayout(m_rental);
    rentalCol->setContentsMargins(0, 0, 0, 0);
    rentalCol->setSpacing(8);
    _cautionCtrl = amountField(u"caution"_s, icons::savings);
    _cautionCtrl->setPlaceholderText(u"Aucune si vide"_s);
    _stockCtrl = countField(u"stock"_s, icons::inventory);
    _stockCtrl->setPlaceholderText(u"Illimité si vide"_s);
    auto* rentalRow = new QHBoxLayout;
    m_cautionField = new CaptionedField(u"Caution / unité (FCFA)"_s, _cautionCtrl);
    rentalRow->addWidget(m_cautionField, 1, Qt::AlignTop);
    m_stockField = new CaptionedField(u"Stock (optionnel)"_s, _stockCtrl);
    rentalRow->addWidget(m_stockField, 1, Qt::AlignTop);
    rentalCol->addLayout(rentalRow);
    QLabel* rentalNote = textLabel(u"Le prix s'entend par événement/jour. La caution est rendue au retour."_s,
                                   TextStyle::BodySmall);
    rentalCol->addWidget(rentalNote);
    col->addWidget(m_rental);

    // Option groups, then the save button.
    col->addWidget(_optionsEditor());
    m_saveButton = new BusyButton(m_produit ? u"Enregistrer"_s : u"Ajouter au menu"_s, u"enregistrer"_s,
                                  materialQIcon(icons::save, Qt::white, 18));
    m_saveButton->setMinimumHeight(48);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    col->addWidget(m_saveButton);
    // Spare height goes below the save button, not between the fields.
    col->addStretch(1);

    // The record's values, or a new product's.
    const QJsonObject record = m_produit.value_or(QJsonObject());
    _nomCtrl->setText(produitText(record, u"nom"_s));
    _descCtrl->setPlainText(produitText(record, u"description"_s));
    // Figures as stored (centimes, a sign, a text): saved unchanged, they stay.
    if (m_produit) {
        stored::show(_prixCtrl, record.value("prix"_L1));
        stored::show(_stockCtrl, record.value("stock"_L1));
        // No caution shows blank.
        if (const QJsonValue caution = record.value("caution"_L1); caution != QJsonValue(0))
            stored::show(_cautionCtrl, caution);
    }
    const QJsonValue cat = record.value("categorie"_L1);
    // Only a missing or null category falls back to "plat". A stored one that matches no chip
    // leaves them all off and stays in _cat until the user picks another.
    _cat = cat.isUndefined() || cat.isNull() ? u"plat"_s : produitText(record, u"categorie"_s);
    _dispo = produitDisponible(record);
    m_dispoSwitch->setChecked(_dispo);
    const QJsonValue type = record.value("typeArticle"_L1);
    // Same rule as the category: missing or null gives VENTE. With a type that is neither VENTE
    // nor LOCATION, both segments stay off and the rental box stays hidden.
    _typeArticle = type.isUndefined() || type.isNull() ? u"VENTE"_s : produitText(record, u"typeArticle"_s);
    _images = produitImages(record);
    _options = loadOptions(record.value("options"_L1));
    for (const std::shared_ptr<EditedGroup>& group : std::as_const(_options))
        addGroupCard(group);

    // Connected once the values are in, so that loading the name and price does not run refresh()
    // while _cat and _typeArticle are still unset. The calls below then draw the finished state
    // once.
    connect(_nomCtrl, &QLineEdit::textChanged, this, &_ProduitForm::refresh);
    connect(_prixCtrl, &QLineEdit::textChanged, this, &_ProduitForm::refresh);
    renderPhotos();
    refresh();
    _nomCtrl->setFocus();
}

_ProduitForm::~_ProduitForm() = default;

// A quick test that runs at each keystroke to enable the button. The price needs only some text
// here; whether it reads as an amount is left to fieldsRead(), which can show the refusal under
// the field.
bool _ProduitForm::canSave() const {
    return !showsNothing(_nomCtrl->text()) && !_prixCtrl->text().isEmpty();
}

// Derives the look of the chips, segments, rental box and save button from the current state.
// Handlers change the state first and then call this; it changes no value itself, so it can be run
// again at any time. Photos are drawn apart, by renderPhotos().
void _ProduitForm::refresh() {
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool chosen = menuCategories[i].key == _cat;
        QFont f = m_chips[i]->font();
        f.setBold(chosen);
        m_chips[i]->setFont(f);
        setStyleProperty(m_chips[i], "toggleChip", chosen ? u"accent"_s : u"off"_s);
    }
    setSegmentOn(m_vente, _typeArticle == "VENTE"_L1);
    setSegmentOn(m_location, _typeArticle == "LOCATION"_L1);
    m_rental->setVisible(_typeArticle == "LOCATION"_L1);
    m_saveButton->setEnabled(canSave() && !m_saving);
}

void _ProduitForm::chooseCategorie(const QString& key) {
    _cat = key;
    refresh();
}

void _ProduitForm::chooseType(const QString& type) {
    _typeArticle = type;
    refresh();
}

void _ProduitForm::renderPhotos() {
    // Taking an item from a layout frees neither the item nor its widget, so both are released
    // here. The widget goes by deleteLater() because this may run from the click of a thumbnail's
    // own remove button. The closing stretch is an item without a widget.
    while (QLayoutItem* item = m_photoRow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString& address : std::as_const(_images)) {
        auto* thumb = new FormPhotoThumb(m_pictures, address, this);
        connect(thumb->removeButton(), &QToolButton::clicked, this, [this, thumb, address] {
            // The thumbnail's own photo, even when the same address is held twice.
            const int index = m_photoRow->indexOf(thumb);
            // Thumbnails are the first items of the row, in the order of _images, so the layout
            // index is also the list index. With [a, a], a click on the second finds 1 and removes
            // that one, where removeOne() would take the first. A thumbnail already out of the row
            // gives -1, and the address is then removed by value.
            if (index >= 0 && index < _images.size() && _images.at(index) == address)
                _images.removeAt(index);
            else
                _images.removeOne(address);
            renderPhotos();
        });
        m_photoRow->addWidget(thumb);
    }
    // During an upload the tile stays but holds a ring and has no click connected. It becomes a
    // button again at the renderPhotos() that follows the upload, if there is still room.
    if (_images.size() < kMaxPhotos) {
        auto* add = new QToolButton(this);
        add->setObjectName(u"ajouterPhoto"_s);
        add->setProperty("photoSquare", true);
        add->setFixedSize(kPhotoSide - 4, kPhotoSide - 4);
        add->setAccessibleName(u"Ajouter une photo"_s);
        add->setCursor(m_uploading ? Qt::ArrowCursor : Qt::PointingHandCursor);
        if (m_uploading) {
            auto* ring = new ProgressRing(20, 2, QColor(), add);
            ring->move((add->width() - 20) / 2, (add->height() - 20) / 2);
        } else {
            add->setFont(materialIconFont(26));
            add->setText(materialIcon(icons::addPhoto));
            connect(add, &QToolButton::clicked, this, [this] { _ajouterPhoto(); });
        }
        // The tile is 68 high and a thumbnail 72, with its picture in the lower 68. Aligned to the
        // bottom, the tile lines up with the pictures.
        m_photoRow->addWidget(add, 0, Qt::AlignBottom);
    }
    m_photoRow->addStretch();
}

QCoro::Task<> _ProduitForm::_ajouterPhoto() {
    if (_images.size() >= kMaxPhotos || m_uploading)
        co_return;
    QPointer<_ProduitForm> self(this);
    const std::optional<ImageSource> source = co_await askProduitPhotoSource();
    // The form may have been destroyed while the source sheet was open, so `self` is tested before
    // any member is read. m_uploading is tested again because another call may have begun an
    // upload meanwhile.
    if (!self || !source || m_uploading)
        co_return;
    m_uploading = true;
    renderPhotos();
    // The service outlives a form closed during the upload; the late photo is then dropped.
    const std::shared_ptr<ImageUploadService> upload = m_upload;
    const bool hasCamera = m_hasCamera;
    std::optional<QString> address;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing camera ends like a failed upload: the message is
        // shown and the tile is restored.
        if (*source == ImageSource::camera && !hasCamera)
            throw ImagePickerException("Aucun appareil photo sur cet ordinateur");
        address = co_await upload->pickAndUpload(*source);
    } catch (...) {
        // Only kept here. Showing the message needs the form, which must first be found still
        // alive.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An empty address without a failure adds no photo and shows no message; the ring is simply
    // taken away.
    if (address)
        _images.append(*address);
    if (failure)
        showSnackBar(u"Photo non envoyée : "_s + commande::failureText(failure), SnackKind::Error,
                     kSnackDuration, this);
    // Must come before renderPhotos(), which would otherwise draw the ring again, with no way to
    // click the tile.
    m_uploading = false;
    renderPhotos();
}

// Reads the shared group objects, not the widgets, so what is typed in a card counts only once its
// handler has written it there.
QJsonArray _ProduitForm::_optionsPayload() const {
    return optionsPayload(_options);
}

QJsonObject _ProduitForm::payload() const {
    // A refused amount is said under its field too.
    const std::optional<QJsonValue> prix = stored::held(_prixCtrl, {});
    if (!prix || !inputRefusal(_prixCtrl).isEmpty())
        throw FormatError(u"Prix illisible : "_s + _prixCtrl->text());
    // Empty, the caution is none and the stock is not counted. Any type but a
    // rental hides them: the caution stays as loaded (0 once a rental is made
    // a sale), the stock as typed, or as loaded when that does not read.
    const bool location = _typeArticle == "LOCATION"_L1;
    const QJsonValue noStock(QJsonValue::Null);
    const bool wasLocation =
        produitText(m_produit.value_or(QJsonObject()), u"typeArticle"_s) == "LOCATION"_L1;
    // A record loaded as LOCATION with a caution of 5000 and saved as VENTE sends 0. One loaded as
    // VENTE keeps its loaded caution, even if another was typed while LOCATION was briefly chosen.
    // For a rental this value is replaced below.
    std::optional<QJsonValue> caution = wasLocation ? QJsonValue(0) : stored::loaded(_cautionCtrl, 0);
    std::optional<QJsonValue> stock = stored::loaded(_stockCtrl, noStock);
    // Outside a rental the stock field is hidden, so a text that does not read must not stop the
    // save: the loaded stock is kept instead. A readable 12 typed before switching to VENTE is
    // sent as 12.
    if (inputRefusal(_stockCtrl).isEmpty())
        stock = stored::held(_stockCtrl, noStock).value_or(*stock);
    // Here the fields are on screen, so a bad text is an error and not a reason to fall back.
    // _save() catches the FormatError and shows it as a failed save.
    if (location) {
        caution = stored::held(_cautionCtrl, 0);
        if (!caution || !inputRefusal(_cautionCtrl).isEmpty())
            throw FormatError(u"Caution illisible : "_s + _cautionCtrl->text());
        stock = stored::held(_stockCtrl, noStock);
        if (!stock || !inputRefusal(_stockCtrl).isEmpty())
            throw FormatError(u"Stock illisible : "_s + _stockCtrl->text());
    }
    const QString description = _descCtrl->toPlainText().trimmed();
    return {
        {u"nom"_s, _nomCtrl->text().trimmed()},
        {u"description"_s, description.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(description)},
        {u"categorie"_s, _cat},
        {u"prix"_s, *prix},
        {u"images"_s, QJsonArray::fromStringList(_images)},
        {u"disponible"_s, _dispo},
        {u"options"_s, _optionsPayload()},
        {u"typeArticle"_s, _typeArticle},
        {u"caution"_s, *caution},
        {u"stock"_s, *stock}};
}

// Rental fields are checked only while shown, as a refusal in a hidden box would block the save
// with nothing to see.
bool _ProduitForm::fieldsRead() {
    bool read = m_prixField->validate();
    if (_typeArticle == "LOCATION"_L1) {
        // validate() stands before `read` on purpose. The other way round, the first refusal would
        // cut the && short and later fields would not show theirs.
        read = m_cautionField->validate() && read;
        read = m_stockField->validate() && read;
    }
    // Finds the group and choice fields by the object names that _groupCard() gives them; a name
    // changed there alone would leave those fields unchecked. Cards and rows taken out are still
    // children until deleted, hence the test.
    for (const QString& name : {u"nomGroupeChamp"_s, u"nomChoixChamp"_s, u"prixChoixChamp"_s})
        for (CaptionedField* field : findChildren<CaptionedField*>(name))
            if (!takenOut(field, this))
                read = field->validate() && read;
    return read;
}

QCoro::Task<> _ProduitForm::_save() {
    // fieldsRead() comes last because it puts messages on the screen, which is wanted only when a
    // save could really start.
    if (!canSave() || m_saving || !fieldsRead())
        co_return;
    QPointer<_ProduitForm> self(this);
    m_saving = true;
    m_saveButton->setBusy(true);
    refresh();
    // A copy kept by this coroutine. Were the form destroyed during the wait, m_onSave would go
    // with it, along with whatever the action had captured.
    const Save save = m_onSave;
    std::exception_ptr failure;
    try {
        // Built inside the try, so a FormatError from payload() follows the same path as a save
        // action that fails.
        const QJsonObject body = payload();
        co_await save(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // m_saving and the busy button are left set on success, so a sheet on its way out cannot
        // be saved a second time.
        close(true);
        co_return;
    }
    m_saving = false;
    m_saveButton->setBusy(false);
    refresh();
    showSnackBar(commande::failureLine(u"Échec de l'enregistrement"_s, failure), SnackKind::Error,
                 kSnackDuration, this);
}

// ---- option groups

QWidget* _ProduitForm::_optionsEditor() {
    auto* section = new QWidget;
    section->setObjectName(u"optionsEditor"_s);
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new IconLabel(icons::settings, 16, &AppColorsData::gold, section));
    QLabel* title = textLabel(u"OPTIONS & SUPPLÉMENTS"_s, TextStyle::TitleSmall, section);
    title->setProperty("settingsHeading", true);
    heading->addWidget(title, 1);
    col->addLayout(heading);
    QLabel* note = textLabel(u"Ex : « Taille » (S/M/L) ou « Suppléments » (+ frites, + fromage). Le prix des "
                             u"choix s'ajoute au produit."_s,
                             TextStyle::BodySmall, section);
    col->addWidget(note);
    m_groupCards = new QVBoxLayout;
    m_groupCards->setSpacing(10);
    col->addLayout(m_groupCards);
    auto* add = new QPushButton(materialQIcon(icons::add, AppColors::gold(), 18),
                                u"Ajouter un groupe d'options"_s, section);
    add->setObjectName(u"ajouterGroupe"_s);
    add->setProperty("variant", u"outlined"_s);
    connect(add, &QPushButton::clicked, this, [this] {
        // The same object goes into _options and to its card, so edits made on the card are in the
        // payload without being copied back.
        const std::shared_ptr<EditedGroup> group = newGroup();
        _options.append(group);
        addGroupCard(group);
    });
    col->addWidget(add);
    return section;
}

void _ProduitForm::addGroupCard(const std::shared_ptr<EditedGroup>& group) {
    m_groupCards->addWidget(_groupCard(group));
}

// Builds the card of one group. Its handlers hold the group by shared pointer, so it stays valid
// for them even after it has left _options. The object names set here are also how the checks and
// fieldsRead() find rows and fields.
QWidget* _ProduitForm::_groupCard(const std::shared_ptr<EditedGroup>& group) {
    // Named, not bound: the lambdas below capture them.
    QFrame* card = nullptr;
    QVBoxLayout* col = nullptr;
    std::tie(card, col) = styledFrame<QVBoxLayout>(u"groupeOptions"_s, "infoCard", {12, 12, 12, 10}, 8);

    auto* top = new QHBoxLayout;
    QLineEdit* nom = iconLineEdit(u"nomGroupe"_s, icons::label);
    nom->setPlaceholderText(u"Nom du groupe (ex : Taille)"_s);
    nom->setText(group->nom);
    connect(nom, &QLineEdit::textEdited, card, [group](const QString& text) { group->nom = text; });
    // A group begun is named and holds a named choice; one left wholly blank is no group.
    auto* nomField = new CaptionedField(QString(), nom, [card, nom] {
        // An empty result means accepted. No group name but a price of 500 in a row asks for the
        // group's name; "Taille" with no named choice asks for one; all blank passes. Each row
        // must hold both a nomChoix and a prixChoix field, as the lookups are used without a null
        // test.
        bool started = false;
        bool named = false;
        for (QWidget* row : card->findChildren<QWidget*>(u"choix"_s, Qt::FindDirectChildrenOnly)) {
            if (takenOut(row, card))
                continue;
            named = named || !row->findChild<QLineEdit*>(u"nomChoix"_s)->text().trimmed().isEmpty();
            started =
                started || named || !row->findChild<QLineEdit*>(u"prixChoix"_s)->text().trimmed().isEmpty();
        }
        if (nom->text().trimmed().isEmpty())
            return started ? u"Nommez ce groupe"_s : QString();
        return named ? QString() : u"Ajoutez au moins un choix nommé"_s;
    });
    nomField->setObjectName(u"nomGroupeChamp"_s);
    top->addWidget(nomField, 1, Qt::AlignTop);
    QToolButton* remove =
        iconToolButton(icons::deleteOutline, u"Supprimer le groupe"_s, u"supprimerGroupe"_s, card);
    remove->setProperty("danger", true);
    connect(remove, &QToolButton::clicked, this, [this, group, card] {
        // Compares pointers, not contents, so of two groups that look alike it is this one that
        // goes.
        _options.removeOne(group);
        takeOut(card);
    });
    top->addWidget(remove, 0, Qt::AlignTop);
    col->addLayout(top);

    auto* types = new QHBoxLayout;
    types->setSpacing(0);
    QPushButton* single = segmentButton(u"Choix unique"_s, u"choixUnique"_s, card);
    QPushButton* multi = segmentButton(u"Multiple"_s, u"multiple"_s, card);
    types->addWidget(single, 1);
    types->addWidget(multi, 1);
    col->addLayout(types);
    // Any type other than "multi" shows as a single choice; the stored type itself changes only on
    // a click.
    const auto showType = [group, single, multi] {
        setSegmentOn(single, group->type != "multi"_L1);
        setSegmentOn(multi, group->type == "multi"_L1);
    };
    connect(single, &QPushButton::clicked, card, [group, showType] {
        group->type = u"single"_s;
        showType();
    });
    connect(multi, &QPushButton::clicked, card, [group, showType] {
        group->type = u"multi"_s;
        showType();
    });
    showType();

    auto* required = new ToggleSwitch(card);
    required->setObjectName(u"obligatoire"_s);
    required->setAccessibleName(u"Choix obligatoire"_s);
    required->setChecked(group->obligatoire);
    connect(required, &ToggleSwitch::toggled, card, [group](bool on) { group->obligatoire = on; });
    auto* requiredRow = new QHBoxLayout;
    requiredRow->addWidget(textLabel(u"Choix obligatoire"_s, TextStyle::BodyMedium, card), 1);
    requiredRow->addWidget(required);
    col->addLayout(requiredRow);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    col->addLayout(rows);
    // Only a group with more than one choice lets one go.
    const auto followCount = [group, card] {
        // The count comes from the group, not from the rows, since a row taken out is still found
        // until its deletion. Going from one choice to two enables both buttons, which is why all
        // of them are visited each time.
        for (QToolButton* button : card->findChildren<QToolButton*>(u"retirerChoix"_s))
            button->setEnabled(group->choix.size() > 1);
    };
    // Builds the widgets for a choice that is already in group->choix; it does not add it there.
    // Everything is captured by value, because the button that adds a choice calls this long after
    // _groupCard() has returned.
    const auto addRow = [group, card, rows, followCount,
                         nomField](const std::shared_ptr<EditedChoice>& choice) {
        auto* row = new QWidget(card);
        row->setObjectName(u"choix"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* choiceNom = new QLineEdit(row);
        choiceNom->setObjectName(u"nomChoix"_s);
        choiceNom->setPlaceholderText(u"Choix"_s);
        choiceNom->setText(choice->nom);
        QObject::connect(choiceNom, &QLineEdit::textEdited, row, [choice, nomField](const QString& text) {
            choice->nom = text;
            // The group's own check depends on its choices' names, so it is run again when one of
            // them changes.
            nomField->recheck();
        });
        auto* prix = new QLineEdit(row);
        prix->setObjectName(u"prixChoix"_s);
        prix->setPlaceholderText(u"+ FCFA"_s);
        acceptAmount(prix);
        // A new choice shows blank; a stored price shows as stored.
        if (choice->prix != QJsonValue(0))
            stored::show(prix, choice->prix);
        auto* prixField = new CaptionedField(QString(), prix, row);
        prixField->setObjectName(u"prixChoixChamp"_s);
        prixField->setFixedWidth(110);
        // A price typed begins the choice: it needs its name.
        auto* choiceNomField = new CaptionedField(
            QString(), choiceNom,
            [choiceNom, prix] {
                const bool blank = choiceNom->text().trimmed().isEmpty();
                return blank && !prix->text().trimmed().isEmpty() ? u"Nommez ce choix"_s : QString();
            },
            row);
        choiceNomField->setObjectName(u"nomChoixChamp"_s);
        // textEdited comes from the user's typing only, so a stored price keeps its exact form in
        // choice->prix until someone edits it. A price that cannot be read is held as 0.
        QObject::connect(prix, &QLineEdit::textEdited, row, [choice, prix, choiceNomField, nomField] {
            choice->prix = stored::held(prix, 0).value_or(0);
            choiceNomField->recheck();
            nomField->recheck();
        });
        QToolButton* drop =
            iconToolButton(icons::removeCircle, u"Retirer le choix"_s, u"retirerChoix"_s, row);
        QObject::connect(drop, &QToolButton::clicked, card, [group, choice, row, followCount] {
            // Keeps at least one choice in the group whatever the state of the button.
            if (group->choix.size() <= 1)
                return;
            group->choix.removeOne(choice);
            takeOut(row);
            followCount();
        });
        line->addWidget(choiceNomField, 1, Qt::AlignTop);
        line->addWidget(prixField, 0, Qt::AlignTop);
        line->addWidget(drop, 0, Qt::AlignTop);
        rows->addWidget(row);
        followCount();
    };
    for (const std::shared_ptr<EditedChoice>& choice : std::as_const(group->choix))
        addRow(choice);

    auto* addChoice =
        new QPushButton(materialQIcon(icons::add, AppColors::gold(), 16), u"Ajouter un choix"_s, card);
    addChoice->setObjectName(u"ajouterChoix"_s);
    addChoice->setProperty("variant", u"text"_s);
    connect(addChoice, &QPushButton::clicked, card, [group, addRow] {
        const std::shared_ptr<EditedChoice> choice = newChoice();
        // The choice must be in the list before its row is built: addRow() ends by counting.
        // Appended afterwards, a second choice would be counted as one and both remove buttons
        // would stay disabled.
        group->choix.append(choice);
        addRow(choice);
    });
    col->addWidget(addChoice, 0, Qt::AlignLeft);
    return card;
}

} // namespace menu_catalogue
