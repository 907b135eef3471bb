/*
 * Builds the page that creates an internal space and posts it to the backend. The constructor lays
 * out the fields, the photo strip and two create buttons, and both buttons lead to the same submit
 * run. Picked photos live in m_photos, and the strip is rebuilt from that list after each change,
 * so the tiles and the list stay in step. Picking is asynchronous: the source sheet comes first,
 * then the picker, and the screen may be destroyed during either wait. On submit, body() turns the
 * fields and photos into JSON, which createSpace posts before it closes the page with true.
 */
#include "features/espaces/screens/espace_form_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/espaces/espace_photos.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/screens/picked_photo_tile.h"
#include "features/espaces/space_figures.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace space_figures;
using checks::chosen;
using checks::required;

namespace {

constexpr char32_t kApartment = 0xea40, kCity = 0xe7f1, kPlace = 0xe55f, kPinDrop = 0xe55e, kTag = 0xe9ef,
                   kDescription = 0xe873, kCategory = 0xe574, kCheck = 0xe5ca;

// Takes the guard and body by value, so both live in the coroutine frame across the wait and do
// not depend on the caller's copies. If the post throws, the lines after it are skipped and the
// page is not closed from here.
QCoro::Task<> createSpace(Submitter::Guard guard, QJsonObject body) {
    co_await apiClient().post(u"/event/espaces"_s, body);
    guard.check();
    guard.closePage(true);
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here.
// m_strip must therefore stay declared before m_stripRow, whose layout is installed on it.
EspaceFormScreen::EspaceFormScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Nouvel espace de gestion"_s)), m_form(new Form(this)),
      m_submit(new Submitter(this)), m_nom(iconLineEdit(u"nom"_s, kApartment)),
      m_type(new DropDown(u"type"_s, u"Type d'espace"_s)), m_commune(iconLineEdit(u"commune"_s, kCity)),
      m_quartier(iconLineEdit(u"quartier"_s, kPlace)), m_adresse(iconLineEdit(u"adresse"_s, kPinDrop)),
      m_capacite(iconLineEdit(u"capaciteMax"_s, kTag)), m_superficie(iconLineEdit(u"superficie"_s, kTag)),
      m_caution(iconLineEdit(u"cautionMontant"_s, kTag)),
      m_acompte(iconLineEdit(u"acomptePourcentage"_s, kTag)), m_description(new QPlainTextEdit),
      m_photosTitle(textLabel({}, TextStyle::SectionTitle)), m_strip(new QWidget),
      m_stripRow(new QHBoxLayout(m_strip)), m_picker(platform::newImagePicker()) {
    AppBar* bar = m_page->appBar();
    bar->setLeading(espace_icons::close, [this] { m_submit->closePage(); });
    bar->leadingButton()->setAccessibleName(u"Fermer"_s);
    BusyButton* createAction = m_page->addBusyAction(u"Créer"_s, u"creer"_s);
    QVBoxLayout* column = m_page->column();

    acceptWhole(m_capacite, {.minimum = 1, .maximum = kCapaciteMaximum});
    acceptWhole(m_superficie, {.minimum = 1, .maximum = kSuperficieMaximum});
    acceptAmount(m_caution);
    m_caution->setPlaceholderText(u"Aucune si vide"_s);
    // Only an upper bound is given here, so the lower one is the default of the options struct.
    acceptWhole(m_acompte, {.maximum = 100});
    // The starting text, the placeholder and the value body() sends for an empty field all come
    // from kAcompteSiVide. Keep them on the one constant, or the hint will promise a different
    // deposit from the one sent.
    m_acompte->setText(QString::number(kAcompteSiVide));
    m_acompte->setPlaceholderText(u"%1 si vide"_s.arg(kAcompteSiVide));
    for (const auto& type : espace_types::formTypes())
        m_type->addItem(materialQIcon(kCategory, AppColors::textMuted(), 18), type.label, type.key);
    // Clears the selection after the list is filled, so that the chosen() check makes the user
    // pick a type instead of a first entry being sent unnoticed.
    m_type->setCurrentIndex(-1);
    m_description->setObjectName(u"description"_s);
    setVisibleLines(m_description, 3, 6);

    auto* banner = new QFrame;
    banner->setProperty("tone", u"info"_s);
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(new IconLabel(espace_icons::lock, 20, &AppColorsData::info, banner), 0,
                         Qt::AlignTop);
    bannerRow->addWidget(
        textLabel(u"Espace de gestion : il reste dans l’application (caisse, réservations, "
                  u"calendrier) et n’est jamais publié sur Tavikplace. Pour paraître sur le site, "
                  u"créez plutôt une annonce Tavikplace."_s,
                  TextStyle::BodySmall, banner),
        1);
    column->addWidget(banner);

    column->addSpacing(8);
    column->addWidget(m_photosTitle);
    auto* stripScroll = new QScrollArea;
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 100 px tiles and the 8 px bottom margin of the row need 108 px, which leaves 4 px spare.
    // Change this height together with the tile size given in _photoSection().
    stripScroll->setFixedHeight(112);
    m_stripRow->setContentsMargins(0, 0, 0, 8);
    m_stripRow->setSpacing(10);
    stripScroll->setWidget(m_strip);
    column->addWidget(stripScroll);

    const QString champRequis = u"Champ requis"_s;
    m_page->addSection(u"Identité"_s);
    column->addWidget(m_form->field(u"Nom de l'espace"_s, m_nom, required(m_nom, champRequis)));
    column->addWidget(m_form->field(u"Type d'espace"_s, m_type, chosen(m_type, u"Sélectionnez un type"_s)));
    m_page->addSection(u"Localisation"_s);
    column->addWidget(m_form->field(u"Commune"_s, m_commune, required(m_commune, champRequis)));
    column->addWidget(m_form->field(u"Quartier (optionnel)"_s, m_quartier));
    column->addWidget(m_form->field(u"Adresse complète"_s, m_adresse, required(m_adresse, champRequis)));
    m_page->addSection(u"Capacité & superficie"_s);
    m_page->addRow(m_form->field(u"Capacité max (pers.)"_s, m_capacite, required(m_capacite, u"Requis"_s)),
                   m_form->field(u"Superficie (m², optionnel)"_s, m_superficie));
    m_page->addSection(u"Conditions financières"_s);
    // Neither field has a required check, so both may be left empty: body() then sends 0 for the
    // caution and kAcompteSiVide for the deposit.
    m_page->addRow(m_form->field(u"Caution (FCFA)"_s, m_caution), m_form->field(u"Acompte (%)"_s, m_acompte));
    m_page->addSection(u"Description"_s);
    column->addWidget(m_form->field(u"Description (optionnel)"_s, m_description));

    auto* error = new InlineError(u"erreur"_s, InlineError::Look::Box);
    column->addWidget(error);
    auto* createButton = new BusyButton(u"Créer l'espace de gestion"_s, u"creerEspace"_s,
                                        materialQIcon(kCheck, Qt::white, 18));
    createButton->setLook(BusyButton::Look::Leading);
    column->addSpacing(8);
    column->addWidget(createButton);
    column->addStretch();

    m_submit->setForm(m_form);
    m_submit->setErrorView(error);
    for (BusyButton* button : {createAction, createButton}) {
        m_submit->addButton(button);
        // The task _submit() returns is dropped on purpose: a QCoro task starts at once and runs
        // on without its handle.
        connect(button, &QPushButton::clicked, this, [this] { _submit(); });
    }
    // The first build of the strip. With no photo picked yet, it shows the title with a count of 0
    // and the add tile alone.
    _photoSection();
}

EspaceFormScreen::~EspaceFormScreen() = default;

bool EspaceFormScreen::isBusy() const {
    return m_submit->isBusy();
}

QString EspaceFormScreen::errorText() const {
    return m_submit->errorText();
}

// Redraws the title and the whole strip from m_photos. The add tile comes first and only while
// there is room, followed by one tile per photo in list order. Call it after each change to the
// list.
void EspaceFormScreen::_photoSection() {
    m_photosTitle->setText(u"Photos (%1/%2)"_s.arg(m_photos.size()).arg(espace_photos::kMaxGestion));
    // takeAt() hands over the layout item but not the widget it holds, so each is disposed of
    // separately; the final stretch has no widget. deleteLater() is needed because this can run
    // inside a tile's own removeClicked signal, and deleting that tile at once would destroy the
    // sender while it is still emitting.
    while (QLayoutItem* item = m_stripRow->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_photos.size() < espace_photos::kMaxGestion) {
        auto* add = new AddPhotoTile(m_photos.isEmpty() ? u"Ajouter des\nphotos"_s : u"Ajouter"_s, 100, 100);
        connect(add, &AddPhotoTile::tapped, this, [this] { _showPhotoSourceSheet(); });
        m_stripRow->addWidget(add);
    }
    for (int i = 0; i < m_photos.size(); ++i) {
        auto* tile = new PickedPhotoTile(m_photos[i].bytes, 100);
        // The index is fixed when the tile is built. With three photos, removing number 1 moves
        // number 2 down to 1, so tiles kept from before would remove the wrong photo; the full
        // rebuild renews the indexes.
        connect(tile, &PickedPhotoTile::removeClicked, this, [this, i] { _removePhoto(i); });
        m_stripRow->addWidget(tile);
    }
    m_stripRow->addStretch();
}

void EspaceFormScreen::_removePhoto(int index) {
    // The method is public and its index was captured earlier, so one outside the list is ignored.
    if (index < 0 || index >= m_photos.size())
        return;
    m_photos.removeAt(index);
    _photoSection();
}

QCoro::Task<> EspaceFormScreen::_showPhotoSourceSheet() {
    // The add tile is gone once the list is full, so this mainly answers direct calls to this
    // public method.
    if (m_photos.size() >= espace_photos::kMaxGestion) {
        showSnackBar(u"Maximum 5 photos atteint"_s, SnackKind::Warning);
        co_return;
    }
    // Becomes null if the screen is destroyed while the sheet is open, so it is tested before a
    // member is used again. An empty source ends the coroutine without opening the picker.
    QPointer<EspaceFormScreen> self(this);
    const std::optional<ImageSource> source = co_await askPhotoSource(u"Ajouter une photo"_s);
    if (self && source)
        co_await _pickPhotos(*source);
}

QCoro::Task<> EspaceFormScreen::_pickPhotos(ImageSource source) {
    const int room = espace_photos::kMaxGestion - int(m_photos.size());
    // m_picking keeps a second picker from opening while one is still waiting for its pictures.
    if (room <= 0 || m_picking)
        co_return;
    QPointer<EspaceFormScreen> self(this);
    m_picking = true;
    // The photos stay at the size the picker gives: no width is asked for.
    const QList<PickedImage> picked = co_await espace_photos::pick(m_picker.get(), source, room, 0);
    if (!self)
        co_return;
    m_picking = false;
    // Room is counted again because photos can be removed during the wait. The lower bound of 0
    // matters: mid() reads a length of -1 as "to the end" and would then add every picture.
    const int free = espace_photos::kMaxGestion - int(m_photos.size());
    m_photos << picked.mid(0, std::max(0, free));
    _photoSection();
}

// Text is trimmed and the type is sent as its key, not its label. Capacity, caution and deposit
// are put in even when their fields are empty, while quartier, description, superficie and photos
// are left out.
QJsonObject EspaceFormScreen::body() const {
    QJsonObject body{{u"canal"_s, u"app"_s},
                     {u"nom"_s, m_nom->text().trimmed()},
                     {u"type"_s, m_type->currentData().toString()},
                     {u"adresse"_s, m_adresse->text().trimmed()},
                     {u"commune"_s, m_commune->text().trimmed()}};
    if (!m_quartier->text().isEmpty())
        body.insert(u"quartier"_s, m_quartier->text().trimmed());
    if (!m_description->toPlainText().isEmpty())
        body.insert(u"description"_s, m_description->toPlainText().trimmed());
    // A refused figure (said under its field) stops the form before this; an
    // empty one means what its field says.
    body.insert(u"capaciteMax"_s, amountIn(m_capacite).value.value_or(0));
    if (const std::optional<qint64> superficie = amountIn(m_superficie).value)
        body.insert(u"superficie"_s, *superficie);
    body.insert(u"cautionMontant"_s, double(amountIn(m_caution).value.value_or(0)));
    body.insert(u"acomptePourcentage"_s, amountIn(m_acompte).value.value_or(kAcompteSiVide));
    if (!m_photos.isEmpty()) {
        QJsonArray photos;
        for (const PickedImage& photo : m_photos)
            photos.append(espace_photos::dataUrl(photo));
        body.insert(u"photos"_s, photos);
    }
    return body;
}

QCoro::Task<bool> EspaceFormScreen::_submit() {
    // The body is built inside the run, so that a number that cannot be read
    // shows in the form like any other failure.
    return m_submit->run([this, guard = m_submit->guard()] { return createSpace(guard, body()); });
}
