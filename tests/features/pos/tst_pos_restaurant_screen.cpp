/*
 * Drives the restaurant tables screen, the order sheet it opens and the QR code sheet through
 * simulated clicks, then checks both what was painted and what was stored. A test usually saves
 * its tables first, opens the screen, waits for its content and clicks inside boxes looked up by
 * name in the painted recording. Stored state is read back through pos_models::loadTables, so a
 * change that reaches only the display fails. Writes are compared at once, while redraws, overlays
 * and layout are waited for with the QTRY macros. The QR tests also generate the PDF, read its
 * text and decode its codes.
 */
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/pos/pos_routes.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_waits.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/screens/pos_restaurant_screen.h"
#include "features/pos/screens/qr_tables_screen.h"
#include "platform/preference_store.h"
#include "platform/print_service.h"
#include "support/app_fixture.h"
#include "support/pdf_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A product name made of markup. The tests expect its tags back as literal characters, so a widget
// that read it as rich text would show up as a difference.
const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;
// The sheet's product chips follow what the fake backend holds under this path. init fills it and
// decimalPricesMakeWholeLines replaces it.
const QString kProduits = u"/event/pos/produits"_s;

// Expected amounts go through the application's own formatter, so the tests don't depend on how it
// groups digits. Cards and order lines use the default symbol; the sheet's header is compared with
// FCFA.
QString m(double v, const QString& symbole = u"F"_s) {
    return moneyFormatter(symbole).format(v);
}

// The id is built from the name, so two products need different names to stay distinct. With no
// stock given the key is left out altogether, which means untracked stock and differs from a stock
// of 0: "Plat" is offered as a chip, "Eau" is not.
QJsonObject produit(const QString& nom, std::optional<int> stock, double prix = 1000) {
    QJsonObject p{
        {u"caisseId"_s, u"default"_s}, {u"nom"_s, nom}, {u"categorie"_s, u"boisson"_s}, {u"prix"_s, prix}};
    p.insert(u"id"_s, u"p-"_s + nom);
    if (stock)
        p.insert(u"stock"_s, *stock);
    return p;
}

// With its defaults this is an empty free table, which also serves as the expected value once a
// table has been released.
TableResto table(int numero, StatutTable statut = StatutTable::libre, QList<CmdLigne> commande = {}) {
    return {numero, statut, std::nullopt, std::move(commande)};
}

// Numbers run from 1 without gaps and the status follows n % 3, so table 1 gets value 1, table 2
// value 2 and table 3 value 0. A count divisible by three therefore spreads evenly over the three
// statuses.
QList<TableResto> tables(int count) {
    QList<TableResto> out;
    for (int n = 1; n <= count; ++n)
        out << table(n, StatutTable(n % 3));
    return out;
}

// Reads the text recorded when the row was painted, not the model behind it. tableSheet counts on
// an empty string when a card has no total to show.
QString drawn(ListView* list, int row, const QString& name) {
    return list->paintedRow(row).value(name).text;
}

// Without a name the click lands in the middle of the row; with one, in the middle of that painted
// box, such as a line's status. The event goes to the viewport because that is where an item view
// receives its mouse events. A failed QVERIFY returns from this helper only: the failure is
// recorded and the calling test carries on.
void clickRow(ListView* list, int row, const QString& name = {}) {
    const QRect box = name.isEmpty() ? list->rowRect(row) : list->paintedRow(row).value(name).rect;
    QVERIFY(!box.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Same idea as clickRow for a widget that paints itself: there is no viewport, so the box receives
// the event directly.
void clickDrawn(PaintedBox* box, const QString& name) {
    const QRect r = box->drawn().value(name).rect;
    QVERIFY(!r.isEmpty());
    QTest::mouseClick(box, Qt::LeftButton, {}, r.center());
}

} // namespace

// Qt Test runs init before and cleanup after each test and each data row, so no test sees the
// tables stored by another. A slot ending in _data feeds the rows of the slot it is named after.
class TstPosRestaurantScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Waits for the content state but drops the result of the wait, so callers that depend on it
    // compare the state themselves. Tables must be saved before this call, since the screen reads
    // them when it opens.
    PosRestaurantScreen* openRestaurant() {
        auto* screen = f.open(new PosRestaurantScreen);
        f.show();
        auto* states = screen->findChild<AsyncStateView*>();
        (void)testenv::waitFor([states] { return states->state() == AsyncStateView::State::Content; });
        return screen;
    }

    // The cast gives null for an overlay of another type, so the same call serves to wait for the
    // sheet to open and, negated, for it to be gone.
    _TableSheet* shownSheet() const { return qobject_cast<_TableSheet*>(f.nav()->currentOverlay()); }

    // Texts come in a fixed order, free, occupied, then waiting for the bill, and carry their
    // count, as in "12 Libres".
    QStringList pills(PosRestaurantScreen* screen) {
        const RowCanvas::Recording r = screen->pills()->drawn();
        return {r.value(u"libre"_s).text, r.value(u"occupee"_s).text, r.value(u"attentAddition"_s).text};
    }

    // Loads afresh on each call and returns a copy, so a later click never changes a list a test
    // already holds.
    QList<TableResto> stored() { return pos_models::loadTables(); }

private slots:
    void init() {
        f.start();
        f.env.preferences->setBool(u"pos_migrated_default"_s, true);
        // Four stock cases: in stock, sold out, untracked and a markup name in stock. Only "Eau"
        // at 0 is left out, which is why the sheet tests wait for three chips.
        f.backend().setCollection(kProduits, {produit(u"Bière"_s, 5), produit(u"Eau"_s, 0),
                                              produit(u"Plat"_s, {}, 2500), produit(kHostile, 3)});
    }
    void cleanup() { f.stop(); }

    // With nothing stored the screen offers twelve free tables of its own, T1 to T12.
    void freshDevice() {
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        QCOMPARE(screen->grille()->count(), 12);
        QCOMPARE(drawn(screen->grille(), 0, u"numero"_s), u"T1"_s);
        QCOMPARE(drawn(screen->grille(), 11, u"statut"_s), u"Libre"_s);
        QCOMPARE(pills(screen), (QStringList{u"12 Libres"_s, u"0 Occupées"_s, u"0 Additions"_s}));
        // Showing the default tables must not store them. The first addition does, and it writes
        // the whole list of 13, not just the new table.
        QVERIFY(!f.env.preferences->contains(u"pos_tables"_s));
        screen->findChild<QToolButton*>(u"ajouterTable"_s)->click();
        QTRY_COMPARE(screen->grille()->count(), 13);
        QCOMPARE(drawn(screen->grille(), 12, u"numero"_s), u"T13"_s);
        QCOMPARE(stored().size(), 13);
        QVERIFY(f.env.preferences->contains(u"pos_tables"_s));
    }

    // The next number is the highest one plus 1, whatever the order and without filling gaps: 1,
    // 2, 5 gives 6 rather than 3, and 7, 3 gives 8 rather than 4. An empty list starts at 1.
    void numbering_data() {
        QTest::addColumn<QList<int>>("numeros");
        QTest::addColumn<int>("next");
        QTest::newRow("gap") << QList<int>{1, 2, 5} << 6;
        QTest::newRow("unordered") << QList<int>{7, 3} << 8;
        QTest::newRow("none") << QList<int>{} << 1;
    }
    void numbering() {
        QFETCH(QList<int>, numeros);
        QFETCH(int, next);
        QList<TableResto> list;
        for (int n : numeros)
            list << table(n);
        // For the "none" row this stores an empty list, which is not the same as having no stored
        // list: the grid ends with one table, not the thirteen of a fresh device.
        pos_models::saveTables(list);
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        screen->findChild<QToolButton*>(u"ajouterTable"_s)->click();
        // The new table goes to the end of the stored list and is there as soon as the click
        // returns; the grid may follow later, hence the retry below.
        QCOMPARE(stored().last().numero, next);
        QTRY_COMPARE(screen->grille()->count(), numeros.size() + 1);
    }

    // An unreadable list shows why; adding a table then stores nothing over it.
    void unreadableTablesAreKept() {
        // Written as raw text because saveTables would produce well-formed JSON. The array is cut
        // off in the middle of its first object.
        f.env.preferences->setString(u"pos_tables"_s, u"[{\"numero\":"_s);
        // openRestaurant is not used here, as it waits for a content state that this test does not
        // expect.
        auto* screen = f.open(new PosRestaurantScreen);
        f.show();
        auto* states = screen->findChild<AsyncStateView*>();
        QTRY_COMPARE(states->state(), AsyncStateView::State::Error);
        QVERIFY(states->errorText().startsWith(u"Erreur : "_s));
        screen->findChild<QToolButton*>(u"ajouterTable"_s)->click();
        // The stored text must come back character for character, so that the orders it may still
        // hold are not replaced by a list with one new table.
        QCOMPARE(f.env.preferences->getString(u"pos_tables"_s).value(), u"[{\"numero\":"_s);
        QVERIFY(SnackBar::current());
        // The QR sheet then opens with no table.
        screen->findChild<QToolButton*>(u"qrCodesTables"_s)->click();
        QTRY_VERIFY(f.nav()->findChild<_QrTablesScreen*>());
        QVERIFY(f.nav()->findChild<_QrTablesScreen*>()->findChild<QLabel*>(u"aucuneTable"_s));
    }

    // One long scenario on table 3. Each step starts from the order and status left by the one
    // before, so steps cannot be moved or dropped without changing the values expected later.
    void tableSheet() {
        pos_models::saveTables({table(1), table(2), table(3)});
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        // Rows count from 0, so row 2 is table 3; the same offset applies to stored()[2] all
        // through this test.
        clickRow(screen->grille(), 2);
        QTRY_VERIFY(shownSheet());
        _TableSheet* sheet = shownSheet();
        QCOMPARE(sheet->table().numero, 3);
        // Chips: products whose stock is tracked and below 1 are left out.
        QTRY_COMPARE(sheet->produits()->count(), 3);
        QCOMPARE(drawn(sheet->produits(), 0, u"nom"_s), u"🥤 Bière"_s);
        QCOMPARE(drawn(sheet->produits(), 1, u"nom"_s), u"🥤 Plat"_s);
        // A long name is cut to the chip, as plain text.
        QVERIFY(drawn(sheet->produits(), 2, u"nom"_s).startsWith(u"🥤 <img src=/etc/x.png"_s));
        // isVisibleTo asks whether the button itself is hidden inside the sheet, whether or not
        // the sheet is on screen. An empty table has nothing to release.
        QVERIFY(!sheet->findChild<QPushButton*>(u"libererTable"_s)->isVisibleTo(sheet));

        // The same product twice: one line of 2; the table is occupied.
        clickRow(sheet->produits(), 0);
        clickRow(sheet->produits(), 0);
        clickRow(sheet->produits(), 2);
        // Three clicks but two lines: the second click on the same chip raised the quantity
        // instead of adding a line.
        QCOMPARE(sheet->table().commande.size(), 2);
        QCOMPARE(sheet->table().commande[0], (CmdLigne{u"Bière"_s, 1000, 2, StatutCmdLigne::enAttente}));
        QCOMPARE(sheet->table().statut, StatutTable::occupee);
        QCOMPARE(drawn(sheet->lignes(), 0, u"nom"_s), u"2× Bière"_s);
        QCOMPARE(drawn(sheet->lignes(), 0, u"montant"_s), m(2000));
        QCOMPARE(drawn(sheet->lignes(), 1, u"nom"_s), u"1× "_s + kHostile);
        // There is no save step: each change made in the sheet is stored by the time the click
        // returns.
        QCOMPARE(stored()[2], sheet->table());
        QTRY_COMPARE(drawn(screen->grille(), 2, u"total"_s), m(3000));
        // Articles are counted by quantity, 2 + 1 = 3, not by line. The total above is 2 × 1000 +
        // 1 × 1000 = 3000.
        QCOMPARE(drawn(screen->grille(), 2, u"articles"_s), u"3 articles"_s);
        QCOMPARE(sheet->findChild<PaintedBox*>(u"entete"_s)->drawn().value(u"total"_s).text,
                 m(3000, u"FCFA"_s));
        QCOMPARE(pills(screen), (QStringList{u"2 Libres"_s, u"1 Occupées"_s, u"0 Additions"_s}));

        // "Addition", then a product: occupied again.
        clickDrawn(sheet->statuts(), u"attentAddition"_s);
        QCOMPARE(stored()[2].statut, StatutTable::attentAddition);
        // Chip 1 is "Plat", which becomes the third line of the order and is still waiting when
        // the kitchen button is pressed.
        clickRow(sheet->produits(), 1);
        QCOMPARE(stored()[2].statut, StatutTable::occupee);

        // A line marked "Servi" through its menu stays so when the order goes to the kitchen.
        clickRow(sheet->lignes(), 1, u"statut"_s);
        // The menu is created in answer to the click, so it is looked up until it exists.
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = sheet->findChild<QMenu*>(u"statutsLigne"_s)));
        menu->findChild<QAction*>(u"servi"_s)->trigger();
        // Triggering an action from code does not close its menu, and an open popup would get in
        // the way of the clicks that follow.
        menu->close();
        QCOMPARE(stored()[2].commande[1].statut, StatutCmdLigne::servi);
        sheet->findChild<QPushButton*>(u"envoyerCuisine"_s)->click();
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), u"✅ Commande Table 3 envoyée en cuisine !"_s);
        QList<StatutCmdLigne> statuts;
        // The copy has to outlive the loop. Iterating straight over stored()[2].commande would
        // leave the loop on a list whose temporary owner is already destroyed, at least before
        // C++23.
        const QList<TableResto> now = stored();
        for (const CmdLigne& l : now[2].commande)
            statuts << l.statut;
        // Only the waiting lines, the first and the third, move to preparation; the served one in
        // the middle is left as it was.
        QCOMPARE(statuts, (QList<StatutCmdLigne>{StatutCmdLigne::enPreparation, StatutCmdLigne::servi,
                                                 StatutCmdLigne::enPreparation}));

        // "Libre" from the selector keeps the lines; the card still shows them.
        clickDrawn(sheet->statuts(), u"libre"_s);
        // Choosing a status by hand changes the status and nothing else, unlike releasing the
        // table below, which also clears the order.
        QCOMPARE(stored()[2].statut, StatutTable::libre);
        QCOMPARE(stored()[2].commande.size(), 3);
        QTRY_COMPARE(drawn(screen->grille(), 2, u"statut"_s), u"Libre"_s);
        QVERIFY(!drawn(screen->grille(), 2, u"total"_s).isEmpty());

        // "Libérer la table" empties it and closes the sheet.
        sheet->findChild<QPushButton*>(u"libererTable"_s)->click();
        // Equality with a default table proves that the status, the optional third field and the
        // lines are all reset. The table itself stays in the list, as the last check confirms.
        QCOMPARE(stored()[2], table(3));
        QTRY_VERIFY(!shownSheet());
        QTRY_VERIFY(drawn(screen->grille(), 2, u"total"_s).isEmpty());
        QCOMPARE(stored().size(), 3);
    }

    // A price held with decimals: each line is rounded once to the whole franc
    // and every total shown (the card's, the sheet's) is the sum of its lines.
    void decimalPricesMakeWholeLines_data() {
        QTest::addColumn<double>("prixA");
        QTest::addColumn<int>("quantiteA");
        QTest::addColumn<double>("prixB");
        QTest::addColumn<int>("quantiteB");
        // Rounding applies to quantity × price, with halves going up: 3 × 2500.5 = 7501.5 becomes
        // 7502 and 1 × 2500.5 becomes 2501, together 10003. Rounding the unit price first would
        // give 3 × 2501 = 7503 for the first line, so the order of the two operations matters.
        QTest::addColumn<double>("ligneA");
        QTest::addColumn<double>("ligneB");
        QTest::addColumn<double>("total");
        // Unrounded, the lines would add up to 10 002.
        QTest::newRow("half francs") << 2500.5 << 3 << 2500.5 << 1 << 7502.0 << 2501.0 << 10003.0;
        // Unrounded: 3 500.
        QTest::newRow("quarters") << 1250.25 << 2 << 999.5 << 1 << 2501.0 << 1000.0 << 3501.0;
        // Control row: with whole prices, rounding must change nothing.
        QTest::newRow("whole prices") << 1000.0 << 2 << 2500.0 << 1 << 2000.0 << 2500.0 << 4500.0;
    }
    void decimalPricesMakeWholeLines() {
        QFETCH(double, prixA);
        QFETCH(int, quantiteA);
        QFETCH(double, prixB);
        QFETCH(int, quantiteB);
        QFETCH(double, ligneA);
        QFETCH(double, ligneB);
        QFETCH(double, total);
        // Replaces the products from init, before the screen opens. Neither product tracks its
        // stock, so both appear as chips, A in row 0 and B in row 1.
        f.backend().setCollection(kProduits, {produit(u"A"_s, {}, prixA), produit(u"B"_s, {}, prixB)});
        pos_models::saveTables({table(1)});
        auto* screen = openRestaurant();
        clickRow(screen->grille(), 0);
        QTRY_VERIFY(shownSheet());
        _TableSheet* sheet = shownSheet();
        QTRY_COMPARE(sheet->produits()->count(), 2);
        // Quantities are built the way a user would, one click per unit, so merging into a single
        // line is exercised as well.
        for (int i = 0; i < quantiteA; ++i)
            clickRow(sheet->produits(), 0);
        for (int i = 0; i < quantiteB; ++i)
            clickRow(sheet->produits(), 1);
        const TableResto shown = sheet->table();
        QCOMPARE(shown.commande.size(), 2);
        // The line keeps its exact unit price; only montant() rounds. Storing a rounded price
        // would lose the decimals needed for the next quantity.
        QCOMPARE(shown.commande[0].prixUnitaire, prixA);
        QCOMPARE(shown.commande[0].montant(), ligneA);
        QCOMPARE(shown.commande[1].montant(), ligneB);
        QCOMPARE(shown.totalCommande(), total);
        QCOMPARE(drawn(sheet->lignes(), 0, u"montant"_s), m(ligneA));
        QCOMPARE(drawn(sheet->lignes(), 1, u"montant"_s), m(ligneB));
        QCOMPARE(sheet->findChild<PaintedBox*>(u"entete"_s)->drawn().value(u"total"_s).text,
                 m(total, u"FCFA"_s));
        QTRY_COMPARE(drawn(screen->grille(), 0, u"total"_s), m(total));
        // The device keeps the price as the catalogue gave it.
        QCOMPARE(stored()[0].commande[0].prixUnitaire, prixA);
        // The total is worked out again from the reloaded lines and must match the one shown
        // before storing.
        QCOMPARE(stored()[0].totalCommande(), total);
    }

    // The sheet opens at 75 % of the window's height and its handle grows it
    // to 95 % at most; opened, its order and its products read whole.
    void tableSheetHeight_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("800 x 900") << QSize(800, 900);
        QTest::newRow("600 x 700") << QSize(600, 700);
        QTest::newRow("1400 x 1000") << QSize(1400, 1000);
    }
    // The table starts with three lines, so that the order and the chips compete for the height of
    // the opened sheet.
    void tableSheetHeight() {
        QFETCH(QSize, window);
        pos_models::saveTables({table(1, StatutTable::occupee,
                                      {{u"Bière"_s, 1000, 2, StatutCmdLigne::pret},
                                       {u"Plat"_s, 2500, 1, StatutCmdLigne::enAttente},
                                       {kHostile, 1000, 1, StatutCmdLigne::servi}})});
        // The window gets its size before the screen opens, since the expected panel heights are
        // fractions of it.
        f.nav()->resize(window);
        auto* screen = openRestaurant();
        clickRow(screen->grille(), 0);
        QTRY_VERIFY(shownSheet());
        _TableSheet* sheet = shownSheet();
        QWidget* panel = sheet->parentWidget();
        // The sheet sits inside a panel, and it is the panel that has the height: 0.75 × 900 =
        // 675, 0.75 × 700 = 525, 0.75 × 1000 = 750. The retry leaves time for the panel to reach
        // it.
        QTRY_COMPARE(panel->height(), qRound(0.75 * window.height()));
        // QRect::bottom() is top + height - 1, so a panel flush with a 900 pixel window ends at
        // 899.
        QCOMPARE(panel->geometry().bottom(), window.height() - 1);
        QTRY_COMPARE(sheet->produits()->count(), 3);
        // Every line of the order and the first chips show without scrolling, once laid out.
        auto* scroll = sheet->findChild<QScrollArea*>(u"tableSheetScroll"_s);
        // Returns the names of the rows that are not entirely inside the scroll area, rather than
        // a yes or no, so that a failure says which line or chip is cut off.
        const auto hidden = [&] {
            QStringList out;
            const QRect seen = scroll->viewport()->rect();
            for (ListView* list :
                 {static_cast<ListView*>(sheet->lignes()), static_cast<ListView*>(sheet->produits())})
                for (int row = 0; row < list->count(); ++row) {
                    // rowRect is relative to the list's own viewport. mapTo shifts it into the
                    // coordinates of the outer scroll area, which works because that viewport is
                    // an ancestor of the list's.
                    const QRect box =
                        list->rowRect(row).translated(list->viewport()->mapTo(scroll->viewport(), QPoint()));
                    if (!seen.contains(box))
                        out << list->objectName() + QString::number(row);
                }
            return out;
        };
        QTRY_COMPARE(hidden(), QStringList());

        auto* handle = sheet->findChild<QWidget*>(u"dragHandle"_s);
        QVERIFY(handle && handle->isVisible());
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        // Dragging up by half the window asks for 75 % + 50 % = 125 % of its height, well past the
        // limit, so the result shows the cap and not the distance: 855 for a window of 900.
        QTest::mouseMove(handle, from - QPoint(0, window.height() / 2));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(0, window.height() / 2));
        QTRY_COMPARE(panel->height(), qRound(0.95 * window.height()));
        // The drag must resize the sheet, not dismiss it.
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }

    void qrSheetOnScreen() {
        // Numbers with gaps, so that a code built from the row index instead of the table's number
        // would not match.
        pos_models::saveTables(
            {table(1), table(7, StatutTable::occupee), table(40, StatutTable::attentAddition)});
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        screen->findChild<QToolButton*>(u"qrCodesTables"_s)->click();
        QTRY_VERIFY(f.nav()->findChild<_QrTablesScreen*>());
        auto* qr = f.nav()->findChild<_QrTablesScreen*>();
        auto* grid = qr->findChild<ListView*>(u"qrCodes"_s);
        QCOMPARE(grid->count(), 3);
        QStringList codes;
        for (int row = 0; row < grid->count(); ++row)
            codes << drawn(grid, row, u"code"_s);
        QCOMPARE(codes, (QStringList{u"TAVIK_TABLE_1"_s, u"TAVIK_TABLE_7"_s, u"TAVIK_TABLE_40"_s}));
        QCOMPARE(drawn(grid, 1, u"statut"_s), u"Occupée"_s);
        QCOMPARE(drawn(grid, 2, u"titre"_s), u"Table 40"_s);
        // Printing hands the sheet to the print dialog, as "Document"; a failure says so.
        qr->findChild<QToolButton*>(u"imprimerPdf"_s)->click();
        QCOMPARE(f.env.printer->jobs.size(), 1);
        QCOMPARE(f.env.printer->jobs[0].name, u"Document"_s);
        // The job is already recorded when the click returns, with A4 as the proposed page size.
        QCOMPARE(f.env.printer->jobs[0].proposed.pageSize().id(), QPageSize::A4);
        QVERIFY(PdfProbe(f.env.printer->jobs[0].pdf).text().contains(u"TAVIK_TABLE_40"_s));
        // From here on the fake printer reports this failure, and the second click must turn it
        // into a message on screen.
        f.env.printer->failure = u"imprimante injoignable"_s;
        qr->findChild<QToolButton*>(u"imprimerPdf"_s)->click();
        QVERIFY(SnackBar::current());
        QVERIFY(SnackBar::current()->text().startsWith(u"Erreur PDF : "_s));
    }

    // A page holds 20 cards, so 27 tables make pages of 20 and 7. No table at all still gives one
    // page, with its headings and no card.
    void qrPdf_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("perPage"); // cards on each page
        QTest::newRow("none") << 0 << QList<int>{0};
        QTest::newRow("thirteen") << 13 << QList<int>{13};
        QTest::newRow("two pages") << 27 << QList<int>{20, 7};
    }
    // Generates the document straight from a list of tables, without opening a screen.
    void qrPdf() {
        QFETCH(int, count);
        QFETCH(QList<int>, perPage);
        const PdfProbe pdf(_QrTablesScreen::_generatePdf(tables(count)).toPdf());
        QCOMPARE(pdf.pages(), perPage.size());
        QCOMPARE(pdf.info(u"Title"_s), u"QR Codes Tables"_s);
        QVERIFY2(pdf.info(u"Page size"_s).endsWith(u"(A4)"_s), qPrintable(pdf.info(u"Page size"_s)));
        // Number of the first table on the current page. tables() numbers from 1 without gaps, so
        // adding the page's card count gives the start of the next one.
        int first = 1;
        for (int page = 1; page <= pdf.pages(); ++page) {
            const QString text = pdf.text(page);
            QVERIFY(text.contains(u"QR Codes — Tables Restaurant"_s));
            QVERIFY(text.contains(u"Tavik Event"_s));
            const int cards = perPage[page - 1];
            // Four cards a row: a row's first and fourth titles on one line, the fifth below.
            for (int n = first; n < first + cards; n += 4) {
                const QStringList lines = text.split(u'\n');
                // The word boundary keeps "Table 1" from matching "Table 10". The test relies on
                // the extracted text putting titles at the same height on one line.
                const auto row = std::find_if(lines.cbegin(), lines.cend(), [n](const QString& l) {
                    return l.contains(QRegularExpression(u"Table "_s + QString::number(n) + u"\\b"_s));
                });
                QVERIFY2(row != lines.cend(), qPrintable(u"Table "_s + QString::number(n)));
                // A row may be short: with 13 cards the last row starts at 13 and also ends there,
                // since min(16, 13) = 13. The title after the last one must not be on that line.
                const int last = std::min(n + 3, first + cards - 1);
                QVERIFY(row->contains(QRegularExpression(u"Table "_s + QString::number(last) + u"\\b"_s)));
                QVERIFY(
                    !row->contains(QRegularExpression(u"Table "_s + QString::number(last + 1) + u"\\b"_s)));
            }
            QStringList expected, decoded;
            for (int n = first; n < first + cards; ++n)
                expected << u"TAVIK_TABLE_"_s + QString::number(n);
            for (const PdfProbe::Qr& qr : PdfProbe::decodeQr(pdf.render(page, 300))) {
                decoded << qr.text;
                QCOMPARE(qr.level, u"L"_s);
            }
            // Codes need not be decoded in table order. Both lists are sorted as text, where
            // TAVIK_TABLE_10 comes before TAVIK_TABLE_2, so sorting only one of them would break
            // the comparison.
            decoded.sort();
            expected.sort();
            QCOMPARE(decoded, expected);
            first += cards;
        }
    }

    // Takes pictures of the screen, the order sheet, the QR sheet and the PDF, with tables in each
    // status and the markup name among the lines.
    void grabs() {
        pos_models::saveTables(
            {table(1), table(2, StatutTable::occupee, {{kHostile, 1500, 2, StatutCmdLigne::pret}}),
             table(3, StatutTable::attentAddition, {{u"Bière"_s, 1000, 1, StatutCmdLigne::servi}}), table(4),
             table(5), table(12)});
        f.nav()->resize(800, 900);
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        pos_waits::bothThemes(f.nav(), u"pos_restaurant"_s);
        clickRow(screen->grille(), 1);
        QTRY_VERIFY(shownSheet());
        QTRY_COMPARE(shownSheet()->produits()->count(), 3);
        pos_waits::picture(f.nav(), u"pos_table_sheet"_s);
        // The order sheet has to be gone before the QR sheet is opened, or it would still be the
        // overlay in front.
        shownSheet()->close();
        QTRY_VERIFY(!shownSheet());
        screen->findChild<QToolButton*>(u"qrCodesTables"_s)->click();
        QTRY_VERIFY(f.nav()->findChild<_QrTablesScreen*>());
        pos_waits::bothThemes(f.nav(), u"pos_qr_tables"_s);
        pdfGrab();
    }

    // Three thousand tables: a model, painted only where seen.
    void thousandsOfTables() {
        pos_models::saveTables(tables(3000));
        auto* screen = openRestaurant();
        QCOMPARE(screen->findChild<AsyncStateView*>()->state(), AsyncStateView::State::Content);
        QCOMPARE(screen->grille()->count(), 3000);
        // The last row is read without scrolling to it. The pills split evenly because 3000 tables
        // give 1000 for each value of n % 3.
        QCOMPARE(drawn(screen->grille(), 2999, u"numero"_s), u"T3000"_s);
        QCOMPARE(pills(screen), (QStringList{u"1000 Libres"_s, u"1000 Occupées"_s, u"1000 Additions"_s}));
        clickRow(screen->grille(), 2999);
        QTRY_VERIFY(shownSheet());
        QCOMPARE(shownSheet()->table().numero, 3000);
    }

    void routeRegistered() {
        pos_routes::install();
        QVERIFY(routes::has(route::posRestaurant));
        QVERIFY(routes::has(route::posDashboard));
    }

private:
    // Declared outside the slots so that Qt Test does not run it as a test; grabs calls it. With
    // no picture directory set, nothing is generated or written.
    void pdfGrab() {
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        const PdfProbe pdf(_QrTablesScreen::_generatePdf(tables(13)).toPdf());
        pdf.render(1, 60).save(dir + u"/pos_qr_tables_pdf.png"_s);
    }
};

// Provides the QApplication that widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstPosRestaurantScreen)
#include "tst_pos_restaurant_screen.moc"
