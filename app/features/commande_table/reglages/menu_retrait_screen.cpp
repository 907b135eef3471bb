/*
 * Edits how customers get their order (on site, takeaway or delivery), with the delivery fee, its
 * zones and the WhatsApp recipients. _load fetches and checks the record, then fill copies it into
 * the widgets and into m_zones and m_whatsapps, the page's working lists. Adding or removing an
 * entry changes a list and then rebuilds all its rows with showZones or showWhatsapps, so the rows
 * hold no data of their own. Nothing reaches the server before _save, which sends the switches,
 * the fee and both lists together.
 */
#include "features/commande_table/reglages/menu_retrait_screen.h"

#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "core/json/json_text.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/stored_figure.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A fixed colour, unlike the other icons here, which point at a member of the theme's
// AppColorsData.
const QColor kWhatsappGreen = QColor::fromRgb(0x25, 0xD3, 0x66);

// A list of maps under `key`: empty when missing or null, a FormatError when
// it is something else.
QList<QJsonObject> retraitEntries(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw FormatError(u"Réponse inattendue du serveur : « "_s + key + u" » n'est pas une liste"_s);
    QList<QJsonObject> entries;
    // One entry that is not an object refuses the whole list. Skipping it would drop it for good
    // at the next save, which writes the list back whole.
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject())
            throw FormatError(u"Réponse inattendue du serveur : une entrée de « "_s + key +
                              u" » n'est pas un objet"_s);
        entries.append(entry.toObject());
    }
    return entries;
}

QString retraitText(const QJsonObject& entry, const QString& key) {
    return json_text::plain(entry.value(key));
}

QJsonArray retraitKept(const QList<QJsonObject>& entries, const QString& key) {
    // Drops the entries whose text under `key` is blank: zones without a name, recipients without
    // a number. A recipient named "Cuisine" with the number " " is not sent.
    QJsonArray kept;
    for (const QJsonObject& entry : entries)
        if (!entry.value(key).toString().trimmed().isEmpty())
            kept.append(entry);
    return kept;
}

QPushButton* retraitAddButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(materialQIcon(reglages::icon::add, AppColors::gold(), 18), text);
    button->setObjectName(objectName);
    button->setProperty("variant", u"outlined"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// One zone or recipient: its icon, its texts and a button that removes it.
QFrame* retraitRow(QWidget* icon, QLayout* texts, const QString& removeName, std::function<void()> remove) {
    auto* row = new QFrame;
    row->setProperty("reglagesCard", true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 6, 8);
    line->setSpacing(10);
    line->addWidget(icon);
    line->addLayout(texts, 1);
    QToolButton* close = iconToolButton(reglages::icon::close, u"Retirer"_s, removeName, row);
    // The row is the connection's context, so the connection and its copy of `remove` go when the
    // row is destroyed.
    QObject::connect(close, &QToolButton::clicked, row, [remove] { remove(); });
    line->addWidget(close);
    return row;
}

// Removes the rows shown; a row may be the one whose button is being clicked,
// so it goes once that click has ended.
void clearRetraitRows(QVBoxLayout* rows) {
    // takeAt hands over the layout item but not the widget in it, so the two are released
    // separately. The loop ends when takeAt(0) returns null on an empty layout.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Hidden at once because deleteLater acts only when control is back in the event loop;
            // until then the old row would show beside the new ones.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
}

// The two-field entry dialog of zones and recipients: the fields' texts when
// confirmed with "Ajouter", none when cancelled or dismissed.
QCoro::Task<std::optional<std::pair<QString, QString>>>
retraitDialog(QString title, QString objectName, CaptionedField* first, CaptionedField* second) {
    // Built for both kinds of entry: the caller supplies the two captioned fields with their
    // checks, and the dialog adds the buttons and collects the answer.
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(objectName);
    dialog->column()->addWidget(first);
    dialog->column()->addWidget(second);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* add = dialog->addAction(u"Ajouter"_s);
    add->setObjectName(u"ajouter"_s);
    // Both fields must wrap a QLineEdit, as they do in the two callers. For any other input the
    // cast gives null, which the "Ajouter" handler would then dereference.
    auto* firstEdit = qobject_cast<QLineEdit*>(first->input());
    auto* secondEdit = qobject_cast<QLineEdit*>(second->input());
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog, first, second, firstEdit, secondEdit] {
        // What is missing or refused stays said under its field.
        const bool firstPasses = first->validate();
        // The first result is kept in a variable so that both fields are validated on each click;
        // chained directly, a refused first field would leave the second without its message.
        if (!second->validate() || !firstPasses)
            return;
        dialog->close(QStringList{firstEdit->text(), amountDigits(secondEdit)});
    });
    const QVariant answer = co_await dialog->openAsDialog();
    // Only "Ajouter" closes with a string list. Cancelling closes with a bool, so the type alone
    // tells the two answers apart.
    if (answer.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    const QStringList texts = answer.toStringList();
    co_return std::make_pair(texts.value(0), texts.value(1));
}

QLineEdit* retraitEdit(const QString& objectName, const QString& hint = {}) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    return edit;
}

} // namespace

// m_fraisLabel starts null and is made in the body, before _load can lead to showZones, which
// changes its text. The two row layouts have no parent until they are added to the page.
MenuRetraitScreen::MenuRetraitScreen(QString espaceId, QWidget* parent)
    : ReglagesPage(std::move(espaceId), u"Modes & livraison"_s, parent),
      m_surPlace(new _ModeSwitch(commande::icon::tableRestaurant, u"Sur place"_s,
                                 u"Le client choisit sa table"_s, u"accent"_s)),
      m_emporter(new _ModeSwitch(commande::icon::shoppingBag, u"À emporter"_s, u"Retrait au comptoir"_s,
                                 u"accent"_s)),
      m_livraison(new _ModeSwitch(commande::icon::deliveryDining, u"Livraison"_s,
                                  u"Adresse + paiement à la livraison"_s, u"accent"_s)),
      m_livraisonBlock(new QWidget), m_fraisLabel(nullptr),
      m_frais(retraitEdit(u"fraisLivraison"_s, u"Gratuite si vide"_s)), m_zoneRows(new QVBoxLayout),
      m_whatsappRows(new QVBoxLayout) {
    setObjectName(u"MenuRetraitScreen"_s);
    QVBoxLayout* column = page()->column();
    QLabel* intro = plainLabel(u"Comment vos clients récupèrent leur commande"_s);
    intro->setProperty("reglages", u"muted"_s);
    column->addWidget(intro);
    m_surPlace->setObjectName(u"surPlace"_s);
    m_emporter->setObjectName(u"emporter"_s);
    m_livraison->setObjectName(u"livraison"_s);
    // These two are on from the start, as they are in fill when the record does not mention them.
    m_surPlace->setValue(true);
    m_emporter->setValue(true);
    for (_ModeSwitch* mode : {m_surPlace, m_emporter, m_livraison})
        column->addWidget(mode);
    connect(m_livraison, &_ModeSwitch::changed, this, [this] { showLivraison(); });

    // Delivery: the fee, the zones and how the customer pays.
    auto* delivery = new QVBoxLayout(m_livraisonBlock);
    delivery->setContentsMargins(0, 8, 0, 0);
    delivery->setSpacing(10);
    // Kept as a member because showZones rewords it once zones exist.
    m_fraisLabel = reglages::capsLabel(u"COÛT DE LA LIVRAISON"_s);
    m_fraisLabel->setObjectName(u"fraisTitre"_s);
    delivery->addWidget(m_fraisLabel);
    acceptAmount(m_frais);
    auto* feeRow = new QHBoxLayout;
    feeRow->addWidget(new CaptionedField({}, m_frais), 1);
    QLabel* suffix = plainLabel(u"FCFA"_s);
    suffix->setProperty("reglages", u"muted"_s);
    feeRow->addWidget(suffix, 0, Qt::AlignTop);
    delivery->addLayout(feeRow);
    delivery->addSpacing(6);
    delivery->addWidget(reglages::capsLabel(u"ZONES DE LIVRAISON"_s));
    QLabel* zonesHelp =
        textLabel(u"Définissez un tarif par commune/quartier. Le client choisit sa zone et le "
                  "frais en découle. Sans zone, le coût par défaut ci-dessus s'applique."_s,
                  TextStyle::BodyMuted);
    delivery->addWidget(zonesHelp);
    m_zoneRows->setSpacing(8);
    // The zone rows have a layout of their own, so clearing them leaves the help text above and
    // the add button below in place. The recipients' rows are set up likewise.
    delivery->addLayout(m_zoneRows);
    QPushButton* addZone = retraitAddButton(u"Ajouter une zone"_s, u"ajouterZone"_s);
    connect(addZone, &QPushButton::clicked, this, [this] { _addZone(); });
    delivery->addWidget(addZone);
    auto* payInfo = new QFrame;
    payInfo->setProperty("tone", u"info"_s);
    auto* payRow = new QHBoxLayout(payInfo);
    payRow->setContentsMargins(12, 10, 12, 10);
    payRow->addWidget(new IconLabel(reglages::icon::payments, 18, &AppColorsData::info, payInfo), 0,
                      Qt::AlignTop);
    payRow->addWidget(
        textLabel(u"Le client paie à la livraison (espèces). Les frais s'ajoutent au total de la "
                  "commande."_s,
                  TextStyle::BodyMedium, payInfo),
        1);
    delivery->addWidget(payInfo);
    column->addWidget(m_livraisonBlock);

    // WhatsApp recipients.
    column->addSpacing(8);
    column->addWidget(reglages::capsLabel(u"TRANSMISSION WHATSAPP"_s));
    column->addWidget(
        textLabel(u"Le client peut envoyer sa commande par WhatsApp à un restaurant, un vendeur ou "
                  "un prestataire. Ajoutez les destinataires."_s,
                  TextStyle::BodyMuted));
    m_whatsappRows->setSpacing(8);
    column->addLayout(m_whatsappRows);
    QPushButton* addWhatsapp = retraitAddButton(u"Ajouter un destinataire"_s, u"ajouterDestinataire"_s);
    connect(addWhatsapp, &QPushButton::clicked, this, [this] { _addWhatsapp(); });
    column->addWidget(addWhatsapp);
    addSaveButton();
    connect(saveButton(), &QPushButton::clicked, this, [this] { _save(); });

    // Only the delivery block needs settling here: both lists are still empty and the fee's title
    // already has its wording for no zones.
    showLivraison();
    // Comes last because fill touches nearly everything built above.
    _load();
}

QCoro::Task<> MenuRetraitScreen::_load() {
    return loadRecord(
        [id = espaceId()]() -> QCoro::Task<QJsonObject> {
            MenuApi api = providers().read(menuApiProvider);
            QJsonObject record = co_await api.retraitConfig(id);
            // Called only for its exception, and the lists are read again in fill. Left to fill
            // alone, an unreadable list would throw after the switches and the fee had already
            // changed.
            retraitEntries(record, u"zones"_s); // refuses an unreadable record before anything shows
            retraitEntries(record, u"whatsapps"_s);
            co_return record;
        },
        [this](const QJsonObject& record) { fill(record); });
}

void MenuRetraitScreen::fill(const QJsonObject& record) {
    // The defaults differ: on site and takeaway are off only for an explicit false, while delivery
    // is on only for an explicit true. An empty record therefore gives the first two modes without
    // delivery.
    m_surPlace->setValue(record.value(u"surPlaceActive"_s) != QJsonValue(false));
    m_emporter->setValue(record.value(u"emporterActive"_s) != QJsonValue(false));
    m_livraison->setValue(record.value(u"livraisonActive"_s) == QJsonValue(true));
    // Fees as stored, centimes and all: saved unchanged, they stay.
    // No fee stored is none.
    const QJsonValue frais = record.value(u"fraisLivraison"_s);
    stored::show(m_frais, frais.isUndefined() || frais.isNull() ? QJsonValue(0) : frais);
    // Emptied first so that filling again replaces the zones instead of adding them twice.
    m_zones.clear();
    for (const QJsonObject& zone : retraitEntries(record, u"zones"_s)) {
        // Only a missing fee becomes 0 here. A null or unreadable one is kept as it is, for
        // showZones to display and _save to send back.
        const QJsonValue zoneFrais = zone.value(u"frais"_s);
        // Each zone is rebuilt from its name, turned into text, and its fee; these two keys are
        // what showZones reads and _save sends.
        m_zones.append(QJsonObject{{u"nom"_s, retraitText(zone, u"nom"_s)},
                                   {u"frais"_s, zoneFrais.isUndefined() ? QJsonValue(0) : zoneFrais}});
    }
    m_whatsapps.clear();
    for (const QJsonObject& recipient : retraitEntries(record, u"whatsapps"_s))
        m_whatsapps.append(QJsonObject{{u"nom"_s, retraitText(recipient, u"nom"_s)},
                                       {u"tel"_s, retraitText(recipient, u"tel"_s)}});
    // The lists and switches were changed from code, so the views that depend on them are brought
    // up to date here.
    showLivraison();
    showZones();
    showWhatsapps();
}

void MenuRetraitScreen::showLivraison() {
    // Only the display changes: the zones stay in m_zones and are still sent when delivery is off.
    m_livraisonBlock->setVisible(m_livraison->value());
}

void MenuRetraitScreen::showZones() {
    // All rows are rebuilt after each change because every remove button captures its index. With
    // zones A, B and C, removing B moves C from index 2 to 1, and only a new row knows that.
    clearRetraitRows(m_zoneRows);
    for (qsizetype i = 0; i < m_zones.size(); ++i) {
        const QJsonObject& zone = m_zones[i];
        auto* texts = new QHBoxLayout;
        QLabel* nom = plainLabel(zone.value(u"nom"_s).toString());
        nom->setObjectName(u"zoneNom"_s);
        nom->setProperty("reglages", u"title"_s);
        texts->addWidget(nom, 1);
        // As stored; one that reads no amount says so, and is sent back as it is.
        const QJsonValue fee = zone.value(u"frais"_s);
        // A fee that reads as no number is shown as text with "(montant illisible)" after it, so
        // the user can spot it and replace the zone.
        QLabel* frais =
            plainLabel(stored::fcfaText(fee) + (stored::figure(fee) ? QString() : u" (montant illisible)"_s));
        frais->setObjectName(u"zoneFrais"_s);
        frais->setProperty("reglages", u"muted"_s);
        texts->addWidget(frais);
        m_zoneRows->addWidget(retraitRow(new IconLabel(reglages::icon::place, 20, &AppColorsData::gold),
                                         texts, u"retirerZone"_s, [this, i] {
                                             // The clicked row lives on until its deferred
                                             // deletion, so its index is checked against the
                                             // current list before use. showZones then clears the
                                             // very row whose button is being handled, which is
                                             // why clearRetraitRows does not delete it at once.
                                             if (i < m_zones.size())
                                                 m_zones.removeAt(i);
                                             showZones();
                                         }));
    }
    // Once there are zones, the general fee applies only outside them, and its title says so.
    m_fraisLabel->setText(m_zones.isEmpty() ? u"COÛT DE LA LIVRAISON"_s
                                            : u"COÛT PAR DÉFAUT (SI HORS ZONE)"_s);
}

void MenuRetraitScreen::showWhatsapps() {
    // Rebuilt whole for the same reason as the zones: the remove buttons capture an index into
    // m_whatsapps.
    clearRetraitRows(m_whatsappRows);
    for (qsizetype i = 0; i < m_whatsapps.size(); ++i) {
        const QJsonObject& recipient = m_whatsapps[i];
        auto* icon = new QFrame;
        icon->setProperty("iconSquare", u"whatsapp"_s);
        icon->setFixedSize(36, 36);
        auto* iconLayout = new QVBoxLayout(icon);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        iconLayout->addWidget(new IconLabel(reglages::icon::chat, 18, kWhatsappGreen, icon), 0,
                              Qt::AlignCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString nomText = recipient.value(u"nom"_s).toString();
        // "Commandes" stands in on screen only; the recipient's name stays empty in the list and
        // is sent that way.
        QLabel* nom = plainLabel(nomText.isEmpty() ? u"Commandes"_s : nomText);
        nom->setObjectName(u"destinataireNom"_s);
        nom->setProperty("reglages", u"title"_s);
        texts->addWidget(nom);
        QLabel* tel = plainLabel(recipient.value(u"tel"_s).toString());
        tel->setObjectName(u"destinataireTel"_s);
        tel->setProperty("reglages", u"small"_s);
        texts->addWidget(tel);
        m_whatsappRows->addWidget(retraitRow(icon, texts, u"retirerDestinataire"_s, [this, i] {
            if (i < m_whatsapps.size())
                m_whatsapps.removeAt(i);
            showWhatsapps();
        }));
    }
}

QCoro::Task<> MenuRetraitScreen::_addZone() {
    // The page may be destroyed while the dialog is open, so self is tested before any member is
    // used after the await.
    QPointer<MenuRetraitScreen> self(this);
    QLineEdit* frais = retraitEdit(u"zoneFrais"_s, u"Ex : 1500"_s);
    acceptAmount(frais);
    QLineEdit* zone = retraitEdit(u"zoneNom"_s);
    // Made outside the co_await: GCC 12 destroys a temporary argument of an awaited call twice.
    QCoro::Task<std::optional<std::pair<QString, QString>>> dialog = retraitDialog(
        u"Zone de livraison"_s, u"zoneDialogue"_s,
        new CaptionedField(u"Zone (ex : Cocody, Yopougon)"_s, zone, checks::required(zone, u"Requis"_s)),
        new CaptionedField(u"Frais (FCFA)"_s, frais, checks::required(frais, u"Requis"_s)));
    const auto answer = co_await std::move(dialog);
    // Ends quietly when the page is gone or the dialog gave no answer; the list is then unchanged.
    if (!self || !answer)
        co_return;
    // Both read: the dialog closes only then.
    const std::optional<qint64> fraisZone = reglages::wholeText(answer->second);
    if (!fraisZone)
        co_return;
    // Typing " Cocody " and 1500 adds the name "Cocody" with the fee 1500 as a number. The zone
    // exists only on the page until "Enregistrer" is used.
    m_zones.append(QJsonObject{{u"nom"_s, answer->first.trimmed()}, {u"frais"_s, *fraisZone}});
    // Also changes the fee's title when this is the first zone.
    showZones();
}

QCoro::Task<> MenuRetraitScreen::_addWhatsapp() {
    QPointer<MenuRetraitScreen> self(this);
    QLineEdit* tel = retraitEdit(u"destinataireTel"_s, u"Ex : 07 07 07 07 07"_s);
    // Suggests a phone keypad on devices with an on-screen keyboard; it does not filter what is
    // typed.
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QCoro::Task<std::optional<std::pair<QString, QString>>> dialog =
        retraitDialog(u"Destinataire WhatsApp"_s, u"destinataireDialogue"_s,
                      new CaptionedField(u"Nom (ex : Cuisine, Prestataire déco)"_s,
                                         retraitEdit(u"destinataireNom"_s, u"« Commandes » si vide"_s)),
                      new CaptionedField(u"Numéro WhatsApp"_s, tel, checks::required(tel, u"Requis"_s)));
    // The name has no check and may be left empty, so of the two texts only the number is
    // required.
    const auto answer = co_await std::move(dialog);
    if (!self || !answer)
        co_return;
    const QString numero = answer->second.trimmed();
    // Both texts are trimmed. _save leaves out a recipient whose number is blank, whatever its
    // name.
    m_whatsapps.append(QJsonObject{{u"nom"_s, answer->first.trimmed()}, {u"tel"_s, numero}});
    showWhatsapps();
}

QCoro::Task<bool> MenuRetraitScreen::_save() {
    // The fee is read or refused under it while delivery is on; off, its field
    // is hidden and keeps the fee loaded.
    const bool livraison = m_livraison->value();
    // Only a refused text stops the save. An empty fee is allowed and means free delivery, as the
    // field's placeholder says.
    if (livraison && !inputRefusal(m_frais).isEmpty())
        return Submitter::refused();
    // At least one mode must stay on. This concerns the page as a whole and no single field, so it
    // is said in a snack bar.
    if (!m_surPlace->value() && !m_emporter->value() && !m_livraison->value()) {
        showSnackBar(u"Activez au moins un mode de retrait."_s, SnackKind::Warning);
        return Submitter::refused();
    }
    // With 1000 loaded and 1500 typed, 1500 is sent while delivery is on and 1000 once it is off.
    // The blank entries are filtered out of the copy being sent, while m_zones and m_whatsapps
    // keep theirs.
    const MenuApi::RetraitConfig config{.espaceId = espaceId(),
                                        .surPlaceActive = m_surPlace->value(),
                                        .emporterActive = m_emporter->value(),
                                        .livraisonActive = livraison,
                                        .fraisLivraison = livraison ? stored::held(m_frais, 0).value_or(0)
                                                                    : stored::loaded(m_frais, 0),
                                        .zones = retraitKept(m_zones, u"nom"_s),
                                        .whatsapps = retraitKept(m_whatsapps, u"tel"_s)};
    // The closure owns its copy of the config, so changes made on the page during the request do
    // not alter it.
    return runSave(
        [config]() -> QCoro::Task<> {
            MenuApi api = providers().read(menuApiProvider);
            co_await api.setRetraitConfig(config);
            // Reached only when the write did not throw. It makes other readers of this space's
            // pickup settings fetch them again, and leaves those of other spaces alone.
            providers().invalidate(menuRetraitConfigProvider(config.espaceId));
        },
        u"Modes de retrait enregistrés"_s);
}
