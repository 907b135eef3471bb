/*
 * Builds the two sheets that add a price or a piece of equipment to a space. Each sheet function
 * lays out its fields in a Form, then gives addSaveButton a function that reads them into a path
 * part and a JSON body. A click passes through a Submitter to save, which posts the body, calls
 * onSaved and closes the sheet with true. The reading function holds plain pointers to the fields,
 * so these must live as long as the sheet.
 */
#include "features/espaces/screens/espace_sheets.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/espaces/espace_types.h"
#include "features/espaces/espaces_api.h"
#include "features/espaces/screens/espace_detail_parts.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using checks::chosen;
using checks::required;

namespace espace_sheets {

namespace {

QLineEdit* sheetField(const QString& objectName, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    return edit;
}

// A count from 1 to `maximum`, read or refused under its field.
QLineEdit* countField(const QString& objectName, qint64 maximum, const QString& text) {
    QLineEdit* edit = sheetField(objectName, text);
    acceptWhole(edit, {.minimum = 1, .maximum = maximum});
    return edit;
}

// A count its field's check has let through.
qint64 countIn(const QLineEdit* edit) {
    // value() throws std::bad_optional_access on an empty field. Call this only for a field that
    // has both the limits of countField and a required() check, as the duration and the quantity
    // do.
    return amountIn(edit).value.value();
}

// Everything is taken by value, so it stays alive in the coroutine frame after the click handler
// has returned. onSaved runs before guard.check(), so the caller hears of an accepted addition
// even if the check then stops the sheet from being closed here. An empty onSaved is skipped,
// since calling an empty std::function throws.
QCoro::Task<> save(Submitter::Guard guard, QString espaceId, QString part, QJsonObject body,
                   std::function<void()> onSaved) {
    EspacesApi api(apiClient());
    co_await api.ajouter(espaceId, part, body, ApiClient::kDefaultTimeout);
    if (onSaved)
        onSaved();
    guard.check();
    guard.closePage(true);
}

// The sheet's save button and its one-at-a-time run: `request` reads the fields
// (a bad number refuses the run) into the part of the space added and its body;
// failures are told in a snack bar.
void addSaveButton(SheetScaffold* sheet, Form* form, QString espaceId,
                   std::function<std::pair<QString, QJsonObject>()> request, std::function<void()> onSaved) {
    auto* button = new BusyButton(u"Enregistrer"_s, 50);
    button->setObjectName(u"enregistrer"_s);
    // The button goes into the sheet's own column, not the scrolling one that holds the fields, so
    // it does not scroll with them. Call this after scrollingColumn(), or the button would land
    // above the fields.
    sheet->column()->addSpacing(8);
    sheet->column()->addWidget(button);
    auto* submit = new Submitter(sheet);
    submit->setForm(form);
    submit->addButton(button);
    submit->setFailureTexts({.refusal = FailureTexts::Refusal::TextForm});
    submit->setFailureWord(u"Erreur"_s);
    submit->setOnFailure(
        [](const QString& text, std::exception_ptr) { showSnackBar(text, SnackKind::Error); });
    // The sheet is the context object, so the connection ends with it. The captures are copies
    // because addSaveButton has returned long before a click. Each click takes a new guard and
    // calls request() inside the run, so the fields are read as they stand at that moment.
    QObject::connect(button, &QPushButton::clicked, sheet, [=] {
        submit->run([=, guard = submit->guard()] {
            auto [part, body] = request();
            return save(guard, espaceId, part, body, onSaved);
        });
    });
}

} // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. The keys are those categoryIcon() maps to icons in the tabs; a new key
// needs an entry there too, or it gets the fallback icon.
const QList<Category>& categories() {
    static const QList<Category> list{{u"mobilier"_s, u"Mobilier"_s}, {u"sonorisation"_s, u"Sonorisation"_s},
                                      {u"lumiere"_s, u"Lumière"_s},   {u"decoration"_s, u"Décoration"_s},
                                      {u"cuisine"_s, u"Cuisine"_s},   {u"securite"_s, u"Sécurité"_s}};
    return list;
}

// Gives no result back: callers learn of a successful save through onSaved, not through this task.
QCoro::Task<> open(SheetScaffold* sheet) {
    co_await sheet->openAsSheet();
}

// Returns the sheet built but not shown; the caller passes it to open(). The fields are locals
// here and reach the save step only as pointers copied into the request function.
SheetScaffold* tarifFormSheet(QString espaceId, std::function<void()> onSaved) {
    auto* sheet = new SheetScaffold(u"Nouveau tarif"_s);
    sheet->setObjectName(u"tarifSheet"_s);
    auto* form = new Form(sheet);
    QLineEdit* libelle = sheetField(u"libelle"_s);
    auto* type = new DropDown(u"typeTarif"_s, u"Type de tarif"_s);
    for (const auto& t : espace_types::tarifTypes())
        type->addItem(t.label, t.key);
    // Leaves no type selected, so chosen() refuses the sheet until one is picked.
    type->setCurrentIndex(-1);
    QLineEdit* prix = sheetField(u"prixBase"_s);
    // Accepts 1 to 720 hours, that is up to 30 days, and starts at 12. It also has a required
    // check below, which countIn() relies on.
    QLineEdit* duree = countField(u"dureesIncluses"_s, 720, u"12"_s);
    QLineEdit* sup = sheetField(u"prixHeureSup"_s, u"0"_s);
    acceptAmount(prix);
    acceptAmount(sup);
    sup->setPlaceholderText(u"0 si vide"_s);
    const QString requis = u"Requis"_s;
    QVBoxLayout* column = scrollingColumn(sheet->column());
    column->addWidget(form->field(u"Libellé (ex: Soirée mariage)"_s, libelle, required(libelle, requis)));
    column->addWidget(form->field(u"Type de tarif"_s, type, chosen(type, requis)));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // A refusal under the price lengthens its side only: both captions stay level.
    row->addWidget(form->field(u"Prix de base (FCFA)"_s, prix, required(prix, requis)), 1, Qt::AlignTop);
    row->addWidget(form->field(u"Durée (heures)"_s, duree, required(duree, requis)), 1, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(form->field(u"Prix heure sup. (FCFA)"_s, sup));
    column->addWidget(textLabel(u"Services inclus"_s, TextStyle::BodySmall));
    struct Service {
        QString label;
        QString key;
    };
    // Each key serves twice: as the object name of the chip and as the name of the JSON field
    // sent. Renaming one changes the request.
    const QList<Service> services{{u"Son"_s, u"inclutSon"_s},
                                  {u"Lumière"_s, u"inclutLumiere"_s},
                                  {u"Nettoyage"_s, u"inclutNettoyage"_s},
                                  {u"Sécurité"_s, u"inclutSecurite"_s},
                                  {u"Parking"_s, u"inclutParking"_s}};
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Keeps each key beside its chip, so the request can read the chips' state when the user saves
    // instead of when the sheet is built.
    QList<std::pair<QString, espace_detail::ToggleChip*>> flags;
    for (const Service& s : services) {
        auto* chip = new espace_detail::ToggleChip(s.label, false);
        chip->setObjectName(s.key);
        chips->addWidget(chip);
        flags.append({s.key, chip});
    }
    chips->addStretch();
    column->addLayout(chips);
    addSaveButton(
        sheet, form, espaceId,
        [=] {
            QJsonObject body{{u"libelle"_s, libelle->text().trimmed()},
                             {u"type"_s, type->currentData().toString()},
                             {u"prixBase"_s, double(amountIn(prix).value.value_or(0))},
                             {u"dureesIncluses"_s, countIn(duree)}};
            // A refused price stops the form before this; an empty extra-hour price is 0.
            body.insert(u"prixHeureSup"_s, double(amountIn(sup).value.value_or(0)));
            // Every flag is sent, on or off. With only "Son" selected, the body has inclutSon true
            // and the other four false.
            for (const auto& [key, chip] : flags)
                body.insert(key, chip->isSelected());
            return std::pair{u"tarifs"_s, body};
        },
        onSaved);
    return sheet;
}

// Works like tarifFormSheet, with the same split between scrolled fields and a fixed save button.
// The new item goes to the "equipements" part of the space.
SheetScaffold* equipFormSheet(QString espaceId, std::function<void()> onSaved) {
    auto* sheet = new SheetScaffold(u"Nouvel équipement"_s);
    sheet->setObjectName(u"equipementSheet"_s);
    auto* form = new Form(sheet);
    QLineEdit* nom = sheetField(u"nomEquipement"_s);
    auto* categorie = new DropDown(u"categorie"_s, u"Catégorie"_s);
    for (const Category& c : categories())
        categorie->addItem(c.label, c.key);
    categorie->setCurrentIndex(-1);
    // Starts at 1 and accepts up to a million. Zero is refused by the lower limit and an empty
    // field by the required check.
    QLineEdit* quantite = countField(u"quantite"_s, 1'000'000, u"1"_s);
    QLineEdit* marque = sheetField(u"marque"_s);
    const QString requis = u"Requis"_s;
    QVBoxLayout* column = scrollingColumn(sheet->column());
    column->addWidget(form->field(u"Nom (ex: Chaises Napoléon)"_s, nom, required(nom, requis)));
    column->addWidget(form->field(u"Catégorie"_s, categorie, chosen(categorie, requis)));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(form->field(u"Quantité"_s, quantite, required(quantite, requis)), 1, Qt::AlignTop);
    row->addWidget(form->field(u"Marque (optionnel)"_s, marque), 1, Qt::AlignTop);
    column->addLayout(row);
    addSaveButton(
        sheet, form, espaceId,
        [=] {
            QJsonObject body{{u"nom"_s, nom->text().trimmed()},
                             {u"categorie"_s, categorie->currentData().toString()},
                             {u"quantiteTotale"_s, countIn(quantite)}};
            // Trimmed before the test, so a brand made only of spaces counts as empty and its key
            // is left out of the body.
            if (const QString brand = marque->text().trimmed(); !brand.isEmpty())
                body.insert(u"marque"_s, brand);
            return std::pair{u"equipements"_s, body};
        },
        onSaved);
    return sheet;
}

} // namespace espace_sheets
