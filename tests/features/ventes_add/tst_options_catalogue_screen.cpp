/*
 * Drives the options catalogue screen with stored options, mouse clicks and typed text, then
 * checks painted rows, summary labels, stored options and the till's products on a fake backend. A
 * test prepares what the screen will read (stored options, theme), calls open(), and waits for
 * loaded() before it acts. Rows are painted, not built from widgets, so their texts, colours and
 * click targets come from the recording that paintedRow() returns, while the summary and the
 * option sheet are checked through child widgets found by object name. Saving, deleting and
 * copying finish later than the click, which is why their results are awaited with the QTRY
 * macros. The fixture f is shared by the test functions and is started and stopped around each of
 * them.
 */
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/devis/devis_fixture.h"
#include "features/devis/option_additionnelle.h"
#include "features/pos/pos_storage.h"
#include "features/ventes_add/screens/options_catalogue_screen.h"
#include "support/posted_events.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Serves both as the collection's name in the fake backend and as the request path. A single
// product is addressed by appending its id, as in "/opt_42".
const QString kProduits = u"/event/pos/produits"_s;

// Reads one summary label by object name: "catalogue", "marge" or "taux". The name must exist
// under summary(), because the lookup result is dereferenced directly.
QString figure(OptionsCatalogueScreen* screen, const char* name) {
    return screen->summary()->findChild<QLabel*>(QLatin1String(name))->text();
}

// Names of the rows the user can see, in display order. A hidden list counts as showing nothing,
// whatever rows it may still hold, so an empty result also covers the state where the
// "aucuneOption" label takes over.
QStringList shown(OptionsCatalogueScreen* screen) {
    QStringList out;
    if (!screen->list()->isVisible())
        return out;
    for (int row = 0; row < screen->list()->count(); ++row)
        out << screen->list()->record(row).nom;
    return out;
}

// Matches the exact button text and gives nullptr when no chip has it. The tests use the result
// directly, so a label passed here must be one the screen really shows.
QPushButton* chip(OptionsCatalogueScreen* screen, const QString& label) {
    for (auto* b : screen->findChildren<QPushButton*>("chip"))
        if (b->text() == label)
            return b;
    return nullptr;
}

// Mind the argument order: the price comes before the cost, both are doubles, and swapping them
// compiles. An omitted category means autre, which longListAndHostileName counts on.
OptionAdditionnelle option(const QString& id, const QString& nom, double prix, double cout,
                           CategorieOption categorie = CategorieOption::autre) {
    return {id, nom, categorie, prix, cout};
}

} // namespace

// Each test opens its own screen through the fixture. Nothing is stored by default, so a test that
// skips storeOptions() works on the four built-in options, o1 to o4.
class TstOptionsCatalogueScreen : public QObject {
    Q_OBJECT

    DevisFixture f;

    OptionsCatalogueScreen* open() {
        auto* screen = f.open(new OptionsCatalogueScreen);
        // QVERIFY expands to a plain return on failure, which would not compile in a function
        // returning a pointer, hence the lambda. A failed show() is therefore recorded as a test
        // failure, but open() still returns the screen and the caller goes on.
        [&] { QVERIFY(f.show()); }();
        return screen;
    }
    static bool loaded(OptionsCatalogueScreen* screen) {
        return screen->states()->state() == AsyncStateView::State::Content;
    }
    // Clicks the menu dots of `row` and runs the menu's action `name`.
    void menuAction(OptionsCatalogueScreen* screen, int row, const QString& name) {
        // A row has no recording until it has been painted, so its "menu" rectangle can only be
        // read after this wait. On a timeout the macro leaves this helper only, not the test that
        // called it.
        QTRY_VERIFY(!screen->list()->paintedRow(row).isEmpty());
        const QRect dots = screen->list()->paintedRow(row)["menu"].rect;
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, dots.center());
        QTRY_VERIFY(screen->menu());
        for (QAction* action : screen->menu()->actions())
            if (action->objectName() == name) {
                // Triggering a QAction from code does not dismiss the popup, so the menu is closed
                // first and cannot stay over the screen or take the next click.
                screen->menu()->close();
                action->trigger();
                return;
            }
        QFAIL(qPrintable("no action " + name));
    }
    // Gives the option sheet currently laid over the navigator, or null when none is open. Tests
    // use it both to get the form and to check that a sheet stayed open or closed.
    _OptionForm* sheet() { return testenv::overlayOf<_OptionForm>(f.nav()); }
    // Writes straight to storage without telling any open screen, so it has to run before open()
    // for the screen to load these options.
    static void storeOptions(const QList<OptionAdditionnelle>& options) {
        option_model::saveOptions(options);
    }

private slots:
    // Runs before every test function and every data row. The product p1 seeded here is why a till
    // catalogue holds two products, not one, after a single option has been copied.
    void init() {
        f.start();
        // The till's catalogue on the backend already holds a product.
        f.backend().setCollection(kProduits, QJsonArray{QJsonObject{{"id", "p1"},
                                                                    {"caisseId", "default"},
                                                                    {"nom", "Bière"},
                                                                    {"categorie", "boisson"},
                                                                    {"prix", 1000}}});
        platform::preferences().setBool(u"pos_migrated_default"_s, true);
    }
    void cleanup() { f.stop(); }

    void builtInCatalogue() {
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // With nothing in storage the screen falls back on four built-in options.
        QCOMPARE(shown(screen), (QStringList{"Buffet 3 services", "Décoration florale complète",
                                             "DJ + sono (6h)", "Agents de sécurité (x4)"}));
        QCOMPARE(figure(screen, "catalogue"), fcfa(1070000));
        QCOMPARE(figure(screen, "marge"), fcfa(370000));
        // The rate is margin over catalogue total, rounded to a whole percent: 370000 / 1070000 is
        // 34.6%, shown as 35%.
        QCOMPARE(figure(screen, "taux"), "35%");
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        const RowCanvas::Recording card = screen->list()->paintedRow(0);
        const AppColorsData c = AppColors::of(screen);
        QCOMPARE(card["nom"].text, "Buffet 3 services");
        QCOMPARE(card["prix"].text, fcfa(500000));
        QCOMPARE(card["prix"].color, c.gold);
        QCOMPARE(card["marge"].text, "marge " + fcfa(150000));
        QCOMPARE(card["marge"].color, c.success);
        QVERIFY(chip(screen, "Toutes")->isChecked());
        f.nav()->resize(820, 700);
        f.grab(f.nav(), "options-catalogue");
    }

    void emptyCatalogue() {
        // A stored empty list differs from nothing stored: the built-in options must not come back
        // once the user has removed everything.
        f.storeText(option_model::kStorageKey, "[]");
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QCOMPARE(figure(screen, "catalogue"), fcfa(0));
        QCOMPARE(figure(screen, "marge"), fcfa(0));
        // With a total of zero there is nothing to divide by, and the rate has to read 0%.
        QCOMPARE(figure(screen, "taux"), "0%");
        QVERIFY(screen->findChild<QLabel*>("aucuneOption")->isVisible());
    }

    void damagedCatalogue() {
        // Valid JSON, but the record has nothing beyond a name. It must lead to the error state
        // instead of being skipped or filled with defaults.
        f.storeText(option_model::kStorageKey, "[{\"nom\":\"x\"}]");
        OptionsCatalogueScreen* screen = open();
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Error);
        QVERIFY(screen->states()->errorText().startsWith("Erreur : "));
        // Adding an option stays possible from the error state.
        QVERIFY(screen->findChild<QPushButton*>("nouvelleOption")->isVisible());
    }

    void chipsFilterButNotTheSummary_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Traiteur") << "Traiteur" << QStringList{"Buffet 3 services"};
        QTest::newRow("Mobilier: none") << "Mobilier" << QStringList{};
        QTest::newRow("Toutes") << "Toutes"
                                << QStringList{"Buffet 3 services", "Décoration florale complète",
                                               "DJ + sono (6h)", "Agents de sécurité (x4)"};
    }
    void chipsFilterButNotTheSummary() {
        QFETCH(QString, label);
        QFETCH(QStringList, names);
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // Filters on another chip first. Otherwise the "Toutes" row would pass without the click
        // doing anything, since that chip is checked when the screen opens. In the "Mobilier" row
        // the next click lands on a chip already selected.
        QTest::mouseClick(chip(screen, "Mobilier"), Qt::LeftButton);
        QTest::mouseClick(chip(screen, label), Qt::LeftButton);
        QCOMPARE(shown(screen), names);
        QCOMPARE(screen->findChild<QLabel*>("aucuneOption")->isVisible(), names.isEmpty());
        // The summary covers the whole catalogue, so the total stays at 1070000 even when the
        // filter leaves no row.
        QCOMPARE(figure(screen, "catalogue"), fcfa(1070000));
        QVERIFY(chip(screen, label)->isChecked());
        QVERIFY(chip(screen, label)->font().bold());
        // Tapping the selected chip again keeps it.
        QTest::mouseClick(chip(screen, label), Qt::LeftButton);
        QVERIFY(chip(screen, label)->isChecked());
        // "Toutes" is one of the eight chips. The "Mobilier" chip is there even though no built-in
        // option belongs to it, so chips don't depend on the catalogue's content.
        QCOMPARE(screen->findChildren<QPushButton*>("chip").size(), 8);
    }

    void negativeMargin() {
        storeOptions({option("a", "Cher à servir", 100000, 250000), option("b", "Rentable", 50000, 10000)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        QCOMPARE(screen->list()->paintedRow(0)["marge"].text, "marge " + fcfa(-150000));
        // The losses and gains are summed: -150000 for the first option and +40000 for the second
        // give -110000. Over a total price of 150000 that is -73.3%, shown as -73%.
        QCOMPARE(figure(screen, "marge"), fcfa(-110000));
        QCOMPARE(figure(screen, "taux"), "-73%");
    }

    // A margin is drawn in the colour of what it is: a loss in the error
    // colour, on its row and in the summary, in both themes.
    void marginColours_data() {
        QTest::addColumn<double>("cout"); // of the one option, priced 100 000
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("loss");
        // A cost of 201000 on a price of 100000 gives -101%, so the rate goes below -100% and must
        // not be clamped there.
        QTest::newRow("loss, light") << 201000.0 << false << true;
        QTest::newRow("loss, dark") << 201000.0 << true << true;
        QTest::newRow("profit") << 40000.0 << false << false;
        // A margin of exactly zero is not a loss and keeps the colours of a profit.
        QTest::newRow("even") << 100000.0 << true << false;
    }
    void marginColours() {
        QFETCH(double, cout);
        QFETCH(bool, dark);
        QFETCH(bool, loss);
        // Applied before the screen is opened, and set explicitly in every row, so no row depends
        // on the theme left by the one before it.
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        storeOptions({option("a", "Cher à servir", 100000, cout)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        const AppColorsData c = AppColors::of(screen);
        QCOMPARE(screen->list()->paintedRow(0)["marge"].color, loss ? c.error : c.success);
        const auto colour = [screen](const char* name) {
            auto* label = screen->summary()->findChild<QLabel*>(QLatin1String(name));
            // A style or style sheet may set a label's palette only when the widget is polished,
            // so polishing is forced before the colour is read.
            label->ensurePolished();
            return label->palette().color(label->foregroundRole());
        };
        QCOMPARE(colour("marge"), loss ? c.error : c.success);
        // Without a loss the two figures differ: the margin is in the success colour and the rate
        // in gold. With a loss both turn to the error colour.
        QCOMPARE(colour("taux"), loss ? c.error : c.gold);
        if (loss)
            QCOMPARE(figure(screen, "taux"), "-101%");
        // The row's tag and the window size are part of each image name, so no grab overwrites
        // another.
        for (const QSize size : {QSize(1024, 600), QSize(1024, 560), QSize(1366, 768)}) {
            f.nav()->resize(size);
            f.grab(f.nav(), u"options-marge-%1-%2x%3"_s.arg(QTest::currentDataTag())
                                .arg(size.width())
                                .arg(size.height()));
        }
    }

    // What the option sheet accepts as a client price: whole FCFA, grouped as
    // written; a decimal part or an unreadable amount is refused under its field.
    void sheetChecks_data() {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("cout");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("prixSaved");
        QTest::addColumn<double>("coutSaved");
        QTest::addColumn<QString>("refusal"); // under the price or the cost
        const QString decimals = "Pas de décimales : les montants sont en FCFA entiers";
        const QString unreadable = "Montant illisible : des chiffres, groupés par des espaces";
        // A comma marks decimals, so "12,5" is read as a number and refused for its fraction,
        // unlike "1.2.3", which cannot be read at all.
        QTest::newRow("comma decimal") << "Photobooth"
                                       << "12,5"
                                       << "" << false << 0.0 << 0.0 << decimals;
        // The spaces around the name check that it is trimmed: it must be stored as "Photobooth".
        QTest::newRow("with cost") << "  Photobooth  "
                                   << "150000"
                                   << "90000" << true << 150000.0 << 90000.0 << QString();
        // Both a space and a dot may separate groups of three digits, so "90.000" is ninety
        // thousand and not ninety. In "1.2.3" the groups are too short, which makes it unreadable.
        QTest::newRow("grouped") << "Photobooth"
                                 << "150 000"
                                 << "90.000" << true << 150000.0 << 90000.0 << QString();
        QTest::newRow("unreadable cost") << "Photobooth"
                                         << "150000"
                                         << "1.2.3" << false << 0.0 << 0.0 << unreadable;
        // Zero can be read, so nothing is said under the field, but it is not a valid client
        // price. Like an empty price or a blank name, it is answered by the snack instead.
        QTest::newRow("zero") << "Photobooth"
                              << "0"
                              << "" << false << 0.0 << 0.0 << QString();
        QTest::newRow("empty price") << "Photobooth"
                                     << ""
                                     << "" << false << 0.0 << 0.0 << QString();
        QTest::newRow("two dots") << "Photobooth"
                                  << "1.2.3"
                                  << "" << false << 0.0 << 0.0 << unreadable;
        QTest::newRow("blank name") << "   "
                                    << "5000"
                                    << "" << false << 0.0 << 0.0 << QString();
    }
    void sheetChecks() {
        QFETCH(bool, saved);
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        f.click(screen, "nouvelleOption");
        _OptionForm* form = sheet();
        QVERIFY(form);
        QCOMPARE(form->title()->text(), "Nouvelle option");
        QCOMPARE(form->findChild<QComboBox*>("categorie")->currentText(), "Traiteur");
        QFETCH(QString, nom);
        QFETCH(QString, prix);
        QFETCH(QString, cout);
        f.type(form, "nom", nom);
        f.type(form, "prix", prix);
        f.type(form, "cout", cout);
        auto* categorie = form->findChild<QComboBox*>("categorie");
        // Moves away from the preselected "Traiteur", so that the category checked after saving
        // can only come from this choice. This label stands for CategorieOption::photographe.
        categorie->setCurrentIndex(categorie->findText("Photo / Vidéo"));
        f.click(form, "enregistrer");
        QFETCH(QString, refusal);
        // Collects the lines under both amount fields, so the comparison also fails when the wrong
        // number of refusals shows. isVisibleTo(form) asks whether a line is hidden within the
        // form, whatever the state of the windows around it.
        QStringList said;
        for (const char* field : {"prixErreur", "coutErreur"})
            if (auto* line = form->findChild<QLabel*>(field); line && line->isVisibleTo(form))
                said << line->text();
        QCOMPARE(said, refusal.isEmpty() ? QStringList() : QStringList{refusal});
        if (!refusal.isEmpty()) {
            QCOMPARE(sheet(), form);
            // Nothing was stored at the start of this test, so an absent key proves that neither
            // opening the screen nor the refused save wrote anything, not even the built-in
            // options.
            QVERIFY(!f.storedText(option_model::kStorageKey));
            return;
        }
        // Rows with no refusal text that still must not save: the reason is told once in the
        // snack, and the same sheet stays open with the user's input.
        if (!saved) {
            QCOMPARE(testenv::shownSnack(), "Renseignez un nom et un prix client valides.");
            QCOMPARE(sheet(), form);
            QVERIFY(!f.storedText(option_model::kStorageKey));
            return;
        }
        // Four built-in options plus the new one. The first save must write the whole list, or the
        // built-in options would vanish once something is stored.
        QTRY_COMPARE(screen->list()->count(), 5);
        const QList<OptionAdditionnelle> stored = option_model::loadOptions();
        QCOMPARE(stored.size(), 5);
        const OptionAdditionnelle added = stored.last(); // at the end
        QCOMPARE(added.nom, "Photobooth");
        QCOMPARE(added.categorie, CategorieOption::photographe);
        QTEST(added.prixClient, "prixSaved");
        QTEST(added.cout, "coutSaved");
        QCOMPARE(shown(screen).last(), "Photobooth");
    }

    // A look by eye, narrow: a long catalogue with hostile names, and the sheet of one.
    void grabs() {
        QList<OptionAdditionnelle> options;
        // Every fourth option has the hostile name, starting with row 0, whose sheet is opened
        // below. The costs cycle from 0 to 40000 while prices climb from 25000, so a few early
        // rows show a loss: option 4 costs 40000 for a price of 29000. The images are not compared
        // with anything here.
        for (int i = 0; i < 40; ++i)
            options << option(QString::number(i),
                              i % 4 ? "Option " + QString::number(i) : testenv::hostileName(),
                              25000 + 1000 * i, 10000 * (i % 5));
        storeOptions(options);
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        testenv::grabNarrow(screen, "options_catalogue_long");
        menuAction(screen, 0, "modifier");
        QVERIFY(sheet());
        testenv::grabNarrow(sheet(), "options_catalogue_sheet");
    }

    void editKeepsThePlace() {
        storeOptions({option("a", "Sono", 1234.5, 0, CategorieOption::animation),
                      option("b", "Chaises", 20000, 5000)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        menuAction(screen, 0, "modifier");
        _OptionForm* form = sheet();
        QVERIFY(form);
        QCOMPARE(form->title()->text(), "Modifier l'option");
        // A fraction typed by hand is refused, but one already stored is shown with its decimal
        // comma and may be saved again as long as it is left alone.
        QCOMPARE(form->findChild<QLineEdit*>("prix")->text(), "1234,5"); // as stored, saved so
        // A cost of zero appears as an empty field rather than "0".
        QCOMPARE(form->findChild<QLineEdit*>("cout")->text(), "");
        QCOMPARE(form->findChild<QComboBox*>("categorie")->currentText(), "Animation");
        f.type(form, "nom", "Sono + DJ");
        f.click(form, "enregistrer");
        QTRY_COMPARE(shown(screen), (QStringList{"Sono + DJ", "Chaises"}));
        const OptionAdditionnelle saved = option_model::loadOptions().first();
        // The id must survive the edit: it decides which option is replaced, and the copy in the
        // till derives its own id from it.
        QCOMPARE(saved.id, "a");
        QCOMPARE(saved.prixClient, 1234.5);
        // Tapping the card opens the same sheet.
        QTRY_VERIFY(!screen->list()->rowRect(1).isEmpty());
        // The offset from the row's corner has to fall on the card's body, since a click on the
        // dots would open the menu instead.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(1).topLeft() + QPoint(60, 20));
        QTRY_VERIFY(sheet());
        QCOMPARE(sheet()->findChild<QLineEdit*>("nom")->text(), "Chaises");
        QCOMPARE(sheet()->findChild<QLineEdit*>("cout")->text(), "5000");
    }

    // Figures stored before the rule are shown as stored: within it, saved
    // unchanged; outside it (a negative cost), said under the field, never saved as another.
    void storedFiguresKeptOrSaid_data() {
        QTest::addColumn<double>("prix");
        QTest::addColumn<double>("cout");
        QTest::addColumn<QString>("coutShown");
        QTest::addColumn<QString>("refusal");
        // Neither amount is a whole number, so this row fails if the form rounds on display or on
        // saving.
        QTest::newRow("centimes") << 1234.5 << 250.4 << "250,4"
                                  << "";
        QTest::newRow("negative cost") << 20000.0 << -500.0 << "-500"
                                       << "Un montant ne peut pas être négatif";
    }
    void storedFiguresKeptOrSaid() {
        QFETCH(double, prix);
        QFETCH(double, cout);
        QFETCH(QString, coutShown);
        QFETCH(QString, refusal);
        storeOptions({option("a", "Sono", prix, cout)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        menuAction(screen, 0, "modifier");
        _OptionForm* form = sheet();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit*>("cout")->text(), coutShown);
        // Saved without typing anything: the form has to tell an untouched figure from one the
        // user entered.
        f.click(form, "enregistrer");
        // Handles the events already posted, because the refusal is then compared once, without
        // waiting.
        testenv::runPosted();
        if (refusal.isEmpty())
            QTRY_VERIFY(!sheet());
        else
            QCOMPARE(form->findChild<QLabel*>("coutErreur")->text(), refusal);
        // Holds in both cases: after an accepted save and after a refusal, storage has the
        // original figures. The form pointer is used further down only for a refusal, when its
        // sheet is still open.
        const OptionAdditionnelle saved = option_model::loadOptions().first();
        QCOMPARE(saved.prixClient, prix);
        QCOMPARE(saved.cout, cout);
        if (!refusal.isEmpty())
            QCOMPARE(sheet(), form);
    }

    void deleteAtOnce() {
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // Row 1 is the floral decoration, stored as o2. It goes without any confirmation step, and
        // the other three keep their ids and order.
        menuAction(screen, 1, "supprimer");
        QTRY_COMPARE(shown(screen),
                     (QStringList{"Buffet 3 services", "DJ + sono (6h)", "Agents de sécurité (x4)"}));
        QStringList ids;
        for (const OptionAdditionnelle& o : option_model::loadOptions())
            ids << o.id;
        QCOMPARE(ids, (QStringList{"o1", "o3", "o4"}));
    }

    // Copied twice: one till product on the backend and on the device, with the latest name and price,
    // still there once the till reads its catalogue from the backend again.
    void copiedToTheTill() {
        storeOptions({option("42", "Photobooth", 150000, 90000, CategorieOption::photographe)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        menuAction(screen, 0, "ajouterPos");
        QTRY_COMPARE(testenv::shownSnack(), "« " + isolated("Photobooth") + " » ajouté au catalogue POS ✓");
        // The product's id is "opt_" followed by the option's id. Being the same for each copy, it
        // lets a second copy find the product and change it instead of adding another.
        QJsonObject created = f.backend().item(kProduits, "opt_42");
        QCOMPARE(created.value("nom"), QJsonValue("Photobooth"));
        QCOMPARE(created.value("prix").toDouble(), 150000.0);
        // The product is filed under "service", not under the option's own category, and the
        // option's cost is not sent to the till.
        QCOMPARE(created.value("categorie"), QJsonValue("service"));
        QCOMPARE(created.value("caisseId"), QJsonValue("default"));
        QVERIFY(!created.contains("stock") && !created.contains("cout"));

        // Renamed and copied again: the same product changes.
        auto notifier = providers().read(optionsProvider.notifier());
        // Goes through the provider's notifier rather than the sheet. The id "42" is already
        // known, so the option is replaced and the list still has one row.
        testenv::await(notifier->enregistrer(option("42", "Photobooth XL", 175000, 90000)));
        // Row 0 must carry the new name before its menu is used, or the copy could send the old
        // one.
        QTRY_COMPARE(shown(screen), QStringList{"Photobooth XL"});
        menuAction(screen, 0, "ajouterPos");
        QTRY_COMPARE(testenv::shownSnack(),
                     "« " + isolated("Photobooth XL") + " » ajouté au catalogue POS ✓");
        // One creation and one update over the two copies. Together with p1 that leaves two
        // products on the backend.
        QCOMPARE(f.backend().count(kProduits, "POST"), 1);
        QCOMPARE(f.backend().count(kProduits + "/opt_42", "PATCH"), 1);
        const QJsonArray onBackend = f.backend().collection(kProduits);
        QCOMPARE(onBackend.size(), 2);
        created = f.backend().item(kProduits, "opt_42");
        QCOMPARE(created.value("nom"), QJsonValue("Photobooth XL"));
        QCOMPARE(created.value("prix").toDouble(), 175000.0);

        // Checks the device's side as well: the copied product has to be there next to p1, once
        // and under its latest name.
        const QList<Produit> device = testenv::await(pos_models::loadProduitsCaisse("default"));
        QStringList names;
        for (const Produit& p : device)
            names << p.id + "=" + p.nom;
        QCOMPARE(names, (QStringList{"p1=Bière", "opt_42=Photobooth XL"}));
    }

    void copyThatFailsSaysSo() {
        storeOptions({option("42", "Photobooth", 150000, 90000)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // The read of the catalogue succeeds, the creation is refused.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(409, "Catalogue indisponible"),
                            .pathContains = kProduits,
                            .method = "POST"});
        // The message in the backend's 409 answer is what the user reads after "Erreur : ".
        menuAction(screen, 0, "ajouterPos");
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : Catalogue indisponible");
        QVERIFY(f.backend().item(kProduits, "opt_42").isEmpty());
        // The device must not keep a product the backend refused, or the till would sell something
        // the backend doesn't know.
        for (const Produit& p : testenv::await(pos_models::loadProduitsCaisse("default")))
            QVERIFY(p.id != "opt_42");
        QCOMPARE(option_model::loadOptions().size(), 1);
    }

    // The till's catalogue cannot be read: whether it sells the option already
    // is unknown, so nothing is created and the failure is said.
    void copyOnAnUnreadCatalogueSaysSo_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("lecture 503") << false;
        QTest::newRow("lecture coupée") << true;
    }
    void copyOnAnUnreadCatalogueSaysSo() {
        QFETCH(bool, cut);
        storeOptions({option("42", "Photobooth", 150000, 90000)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // The fault is set only after the screen has loaded, so that it hits the read made by the
        // copy. One row answers with a 503, the other drops the connection. Their messages may
        // differ, so only the "Erreur : " prefix is compared.
        if (cut)
            f.backend().dropNext(kProduits);
        else
            f.backend().failNext(503, kProduits);
        menuAction(screen, 0, "ajouterPos");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur : "));
        QCOMPARE(f.backend().count(kProduits, "POST"), 0);
        QVERIFY(f.backend().item(kProduits, "opt_42").isEmpty());
    }

    // Tapped again while the first waits for the catalogue: the second sends
    // nothing and says nothing; the first's outcome is the one told.
    void secondTapWhileTheFirstWaitsSendsNothing() {
        storeOptions({option("42", "Photobooth", 150000, 90000)});
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        // The baseline is taken here because reads may already have happened while the screen was
        // opening.
        const int reads = f.backend().count(kProduits, "GET");
        f.backend().holdNext(kProduits, "GET");
        menuAction(screen, 0, "ajouterPos");
        // The first copy must really be waiting on its read before the second tap, or the two
        // would simply run one after the other.
        QTRY_COMPARE(f.backend().heldCount(), 1);
        menuAction(screen, 0, "ajouterPos");
        // A full exchange with the backend gives any request from the second tap time to arrive.
        // Without it, the count below could pass merely because it was taken too early.
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(f.backend().count(kProduits, "GET"), reads + 1);
        QVERIFY(testenv::shownSnack().isEmpty());
        f.backend().releaseHeld();
        QTRY_COMPARE(testenv::shownSnack(), "« " + isolated("Photobooth") + " » ajouté au catalogue POS ✓");
        // Again leaves time for a late request, so that a second creation would show up in the
        // counts below.
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(f.backend().count(kProduits, "POST"), 1);
        QCOMPARE(f.backend().collection(kProduits).size(), 2);
    }

    void longListAndHostileName() {
        QList<OptionAdditionnelle> many;
        // The categories are dealt out in turn, seven in all: 5000 = 7 × 714 + 2, so the first two
        // get 715 options and the other five get 714.
        for (int i = 0; i < 5000; ++i)
            many << option(QString::number(i), u"Option %1"_s.arg(i), 1000 + i, 500, CategorieOption(i % 7));
        many.prepend(option("h", "<img src=/etc/x.png><b>X</b>", 1000, 0));
        storeOptions(many);
        OptionsCatalogueScreen* screen = open();
        QTRY_VERIFY(loaded(screen));
        QCOMPARE(screen->list()->count(), 5001);
        QTRY_VERIFY(!screen->list()->paintedRow(0).isEmpty());
        // The name must reach the row as literal text, with its markup neither interpreted nor
        // stripped.
        QCOMPARE(screen->list()->paintedRow(0)["nom"].text, "<img src=/etc/x.png><b>X</b>");
        QTest::mouseClick(chip(screen, "Autre"), Qt::LeftButton);
        // 714 options from the loop plus the prepended one, whose category defaults to autre.
        QCOMPARE(screen->list()->count(), 715);
    }
};

QTEST_MAIN(TstOptionsCatalogueScreen)
#include "tst_options_catalogue_screen.moc"
