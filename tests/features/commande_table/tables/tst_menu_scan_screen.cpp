/*
 * Drives a waiter's path from reading a QR code to settling a table, with real widgets over a fake
 * backend, camera and clock. Before each test the fixture is started, the manual clock and fake
 * scanner are installed, and one table is seeded with three orders plus a stray order elsewhere.
 * Tests push codes through the fake camera, wait for the table screen to become the current page,
 * then check both what the widgets show and how many requests were sent. Message timeouts are
 * reached by advancing the clock, while network answers are awaited through the event loop.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/commande_table/commande_table_routes.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/tables/menu_scan_screen.h"
#include "features/commande_table/tables/table_commandes_screen.h"
#include "platform/scanner/fake_scanner.h"
#include "support/app_fixture.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"
#include "support/posted_events.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Builds an order as the backend stores it, with a single line of quantity 1 priced at `total`, so
// the line sum and the order total agree.
QJsonObject tableOrder(const QString& id, const QString& tableId, int numero, double total,
                       bool paid = false) {
    QJsonObject o{{"id", id},
                  {"espaceId", "e1"},
                  {"reference", "CMD-" + id},
                  {"statut", paid ? "PAYEE" : "EN_ATTENTE"},
                  {"modeRetrait", "SUR_PLACE"},
                  {"table", QJsonObject{{"id", tableId}, {"numero", numero}}},
                  {"total", total},
                  {"createdAt", QDateTime::currentDateTime().toString(Qt::ISODate)},
                  {"lignes", QJsonArray{QJsonObject{
                                 {"quantite", 1}, {"nomProduit", "Garba"}, {"prixUnitaire", total}}}}};
    // The key is added only for paid orders; an unpaid one has no "payee" key at all rather than a
    // false one.
    if (paid)
        o["payee"] = true;
    return o;
}

} // namespace

// The waiter's scan road and a table's orders, through their widgets against
// the fake backend's tables.
class TstMenuScanScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Not owned: init() hands the clock over to app_clock and keeps this pointer only to move time
    // forward.
    ManualClock* clock = nullptr;
    std::unique_ptr<FakeMenu> menu;
    // The seeded table's id as text, needed both in the orders' "table" object and in the path of
    // the closing request.
    QString tableId;

    // Opens a fresh scan screen on the fixture's navigator. QVERIFY expands to a plain `return;`,
    // which a function returning a pointer can't contain, so it sits in a lambda; a failed show is
    // recorded but the screen is still returned.
    MenuScanScreen* openScanner() {
        auto* s = f.open(new MenuScanScreen);
        [&] { QVERIFY(f.show()); }();
        return s;
    }
    // The cast is unchecked and relies on the scanner factory set in init(), so that must be in
    // place before the screen is built.
    static FakeScanner* cam(MenuScanScreen* s) { return static_cast<FakeScanner*>(s->scanner()); }
    // The address a table's QR carries for `token`. An empty token gives just the prefix, which
    // tableNotFound() uses to build its codes.
    QString link(const QString& token) const { return fake_menu_tables::menuUrl(f.backend(), token); }
    // Scans the table "tok-4" and returns its table screen.
    TableCommandesScreen* scanTable(MenuScanScreen* s) {
        // The added query must be cut off by the screen: tests then expect a request for plain
        // "tok-4".
        cam(s)->detect({link("tok-4") + "?src=qr"});
        TableCommandesScreen* table = nullptr;
        (void)testenv::waitFor(
            [&] { return (table = qobject_cast<TableCommandesScreen*>(f.nav()->currentPage())) != nullptr; });
        // Null if the table screen never came up in time, which is why callers check the result
        // before using it.
        return table;
    }
    static QList<CommandeCard*> cards(TableCommandesScreen* t) { return t->findChildren<CommandeCard*>(); }
    // Asks whether the bar would show if `t` itself were shown, so the answer doesn't depend on
    // the state of the window around it. The bar has to exist as a child even when hidden.
    static bool bottomShown(TableCommandesScreen* t) {
        return t->findChild<QWidget*>("basTable")->isVisibleTo(t);
    }

private slots:
    // Runs before each test function and each data row, so no orders, counts or clock time carry
    // over from one to the next.
    void init() {
        f.start();
        auto manual = std::make_unique<ManualClock>();
        // The raw pointer has to be taken before the move, which leaves `manual` empty.
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        platform::setScannerFactory([](QObject* parent) { return std::make_unique<FakeScanner>(parent); });
        menu = std::make_unique<FakeMenu>(f.backend());
        fake_menu_tables::install(f.backend());
        // The id goes through QVariant so that it becomes text whether the backend gives a number
        // or a string. It must be known before the orders below, which refer to it.
        tableId =
            fake_menu_tables::addTable(f.backend(), "e1", 4, "tok-4").value("id").toVariant().toString();
        // c1 and c2 are unpaid, so 3000 + 4500 = 7500 is due; c0 adds a card but nothing to pay,
        // and x9 belongs to another table and must not appear. Hence three cards and 7500 in the
        // tests below.
        f.backend().setCollection(FakeMenu::kOrders,
                                  {tableOrder("c1", tableId, 4, 3000), tableOrder("c2", tableId, 4, 4500),
                                   tableOrder("c0", tableId, 4, 1000, true),
                                   tableOrder("x9", "other", 9, 9000)});
    }
    // The fake menu was built on the fixture's backend, so it goes before the fixture stops.
    // Resetting the factory and the clock keeps this test's fakes out of the next one.
    void cleanup() {
        platform::setScannerFactory(nullptr);
        menu.reset();
        f.stop();
        app_clock::setClock(nullptr);
    }

    // The rows fix the rule: with "/menu/" in the code, the token is what follows its first
    // occurrence, up to a query or fragment and without a closing slash. Otherwise the trimmed
    // text itself is the token, unless it holds a slash or is a till code.
    void extractToken_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("token"); // empty: refused
        QTest::newRow("link") << "https://menu.tavik.ci/menu/abc123"
                              << "abc123";
        QTest::newRow("slash, query and fragment") << "https://x.ci/menu/abc123/?t=1#top"
                                                   << "abc123";
        // The slash inside the query must not count as part of the path: the cut at "?" comes
        // first.
        QTest::newRow("query") << "https://x.ci/menu/abc?x=/y"
                               << "abc";
        // Here "?" comes after "#", so the cut has to be at whichever of the two appears first.
        QTest::newRow("fragment") << "https://x.ci/menu/abc#a?b"
                                  << "abc";
        QTest::newRow("two segments") << "https://x.ci/menu/a/b"
                                      << "a/b";
        QTest::newRow("two segments and slash") << "https://x.ci/menu/a/b/"
                                                << "a/b";
        QTest::newRow("first /menu/ counts") << "https://x.ci/menu/a/menu/b"
                                             << "a/menu/b";
        QTest::newRow("ends after /menu/") << "https://x.ci/menu/"
                                           << "";
        QTest::newRow("query right after") << "https://x.ci/menu/?table=3"
                                           << "";
        // What remains after "/menu/" is a lone slash; dropping it leaves nothing, which is
        // refused like a missing token.
        QTest::newRow("only a slash after") << "https://x.ci/menu//"
                                            << "";
        QTest::newRow("bare token trimmed") << "  tok-42 \n"
                                            << "tok-42";
        // Has no slash and would pass as a bare token, so it needs a refusal of its own.
        QTest::newRow("till table code") << "TAVIK_TABLE_4"
                                         << "";
        QTest::newRow("other link") << "https://x.ci/carte/abc"
                                    << "";
        QTest::newRow("bare with slash") << "a/b"
                                         << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void extractToken() {
        QFETCH(QString, code);
        QFETCH(QString, token);
        // A refusal comes back as an empty optional; value_or turns it into the empty string the
        // rows use for "refused".
        QCOMPARE(MenuScanScreen::_extractToken(code).value_or(QString()), token);
    }

    // Both the scan route and the main screen's order tab must lead to the same kind of screen.
    void routesOpenTheScanner() {
        commande_table_routes::install();
        for (const QString& name : {route::menuScan, route::tab::commande}) {
            QWidget* page = routes::create(name);
            QVERIFY2(qobject_cast<MenuScanScreen*>(page), qPrintable(name));
            // The page was created without being put in a navigator, so the test deletes it
            // itself.
            delete page;
        }
    }

    // A code that yields no token is turned down locally: the camera keeps running, the screen
    // doesn't become busy and no request goes out.
    void refusedCodeShowsForTwoSeconds() {
        MenuScanScreen* s = openScanner();
        QCOMPARE(cam(s)->starts, 1);
        QCOMPARE(s->findChild<QLabel*>("message")->text(), "Placez le QR de la table dans le cadre");
        cam(s)->detect({"TAVIK_TABLE_4"});
        const QString refused = "QR non reconnu. Utilisez un QR de table Tavik Event.";
        QCOMPARE(s->message(), refused);
        QCOMPARE(s->findChild<QLabel*>("message")->text(), refused);
        QVERIFY(!s->isBusy());
        QCOMPARE(cam(s)->stops, 0);
        clock->advance(2000ms);
        QCOMPARE(s->message(), QString());
        // Held before the camera again: refused again.
        cam(s)->detect({"TAVIK_TABLE_4"});
        QCOMPARE(s->message(), refused);
        // Counted after both refusals, so neither reading reached the network.
        QCOMPARE(f.issuedCount("/event/menu/scan"), 0);
    }

    void anotherCodeIsHandledWhileRefusalShows() {
        MenuScanScreen* s = openScanner();
        cam(s)->detect({"https://x.ci/carte/1"});
        QVERIFY(!s->message().isEmpty());
        cam(s)->detect({link("tok-4")});
        QTRY_VERIFY(qobject_cast<TableCommandesScreen*>(f.nav()->currentPage()));
        // Taking a good code clears the refusal at once, without waiting for its two seconds.
        QCOMPARE(s->message(), QString());
        // The refusal's timer fires while the table is open: nothing comes back.
        clock->advance(2000ms);
        QCOMPARE(s->message(), QString());
    }

    // Follows a whole round: the camera stops for the found table, stays off while the table is
    // open, and starts again on return.
    void tableFoundOpensItsOrdersAndCameraRestarts() {
        MenuScanScreen* s = openScanner();
        TableCommandesScreen* t = scanTable(s);
        QVERIFY(t);
        QVERIFY(s->isBusy());
        QCOMPARE(cam(s)->stops, 1);
        QCOMPARE(f.backend().count("/event/menu/scan/tok-4", "GET"), 1);
        QCOMPARE(t->findChild<AppBar*>()->title(), "Table " + isolated("4"));
        QCOMPARE(cards(t).size(), 3);
        QVERIFY(bottomShown(t));
        QCOMPARE(t->findChild<QLabel*>("resteARegler")->text(), fcfa(7500));
        // Codes read while the table is open are dropped.
        cam(s)->detect({link("tok-9")});
        cam(s)->detect({"TAVIK_TABLE_1"});
        QCOMPARE(s->message(), QString());
        // The count matches on part of the path, so a request for "tok-9" would have made it 2.
        QCOMPARE(f.backend().count("/event/menu/scan"), 1);

        QVERIFY(f.nav()->pop());
        // Leaving the table is handled after pop() returns, so the end of busy is waited for; the
        // camera's restart is checked only then.
        QTRY_VERIFY(!s->isBusy());
        // One start when the screen opened and one on return from the table.
        QCOMPARE(cam(s)->starts, 2);
        // The same table again, at once.
        QVERIFY(scanTable(s));
        QCOMPARE(f.backend().count("/event/menu/scan/tok-4", "GET"), 2);
    }

    void codeReadWhileFetchingIsIgnored() {
        MenuScanScreen* s = openScanner();
        // The delayed answer keeps the fetch open long enough for the next two codes to arrive
        // during it.
        f.backend().delayNext(400, "/event/menu/scan");
        cam(s)->detect({link("tok-4")});
        QVERIFY(s->isBusy());
        // Both a different code and the same one are tried, since dropping only repeats would
        // still let "tok-5" through.
        cam(s)->detect({link("tok-5")});
        cam(s)->detect({link("tok-4")});
        QTRY_VERIFY(qobject_cast<TableCommandesScreen*>(f.nav()->currentPage()));
        QCOMPARE(f.backend().count("/event/menu/scan"), 1);
    }

    // QtTest calls this before init(), when the backend of the run isn't started yet. The rows
    // therefore carry a "<link>" mark that the test replaces once the address is known.
    void tableNotFound_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown token")
            << "<link>nope"
            << "/event/menu/scan/nope" << false << "Table introuvable : ApiException(404): Table introuvable";
        // The token's slash must travel as %2F; sent as is, it would split the token into two path
        // segments. The query is dropped before that.
        QTest::newRow("a/b sent as one segment")
            << "<link>a/b?x=1"
            << "/event/menu/scan/a%2Fb" << false
            << "Table introuvable : ApiException(404): Table introuvable";
        QTest::newRow("offline") << "tok-4"
                                 << "/event/menu/scan/tok-4" << true << "Table introuvable : ";
    }
    void tableNotFound() {
        QFETCH(QString, code);
        QFETCH(QString, rawPath);
        QFETCH(bool, offline);
        QFETCH(QString, message);
        code.replace("<link>", link(""));
        MenuScanScreen* s = openScanner();
        if (offline)
            f.backend().dropNext("/event/menu/scan");
        cam(s)->detect({code});
        // The screen is busy as soon as the code is read, so this waits for the failed fetch to be
        // fully handled.
        QTRY_VERIFY(!s->isBusy());
        QVERIFY2(f.backend().lastRequest().rawPath.endsWith(rawPath),
                 qPrintable(f.backend().lastRequest().rawPath));
        // The text of a connection error isn't fixed, so offline only checks the prefix and that
        // some reason follows it.
        if (offline)
            QVERIFY2(s->message().startsWith(message) && s->message().size() > message.size(),
                     qPrintable(s->message()));
        else
            QCOMPARE(s->message(), message);
        QCOMPARE(f.nav()->currentPage(), s);
        // Reading the code stopped the camera and the failure started it again: two starts with
        // the one at opening.
        QCOMPARE(cam(s)->stops, 1);
        QCOMPARE(cam(s)->starts, 2);
        QVERIFY(cam(s)->isRunning());
        // The same code can be read again at once; the message goes after 3 seconds.
        clock->advance(2999ms);
        // Checks both sides of the limit: still shown at 2999 ms, gone at 3000 ms. A refused
        // code's message lasts only 2000 ms.
        QVERIFY(!s->message().isEmpty());
        clock->advance(1ms);
        QCOMPARE(s->message(), QString());
    }

    // Hiding the screen must release the camera and showing it must take it back, without any code
    // being read.
    void hiddenScannerStopsUntilShown() {
        MenuScanScreen* s = openScanner();
        QCOMPARE(cam(s)->starts, 1);
        QVERIFY(QTest::qWaitForWindowExposed(f.nav(), testenv::waitTimeout()));
        // Another tab of the main screen in front: as its page stack hides it.
        s->hide();
        QCOMPARE(cam(s)->stops, 1);
        QVERIFY(!cam(s)->isRunning());
        s->show();
        QCOMPARE(cam(s)->starts, 2);
        QVERIFY(cam(s)->isRunning());
    }

    void torchAndCameraSwitch() {
        MenuScanScreen* s = openScanner();
        QTest::mouseClick(s->findChild<QToolButton*>("torche"), Qt::LeftButton);
        QVERIFY(cam(s)->torchOn());
        QTest::mouseClick(s->findChild<QToolButton*>("changerCamera"), Qt::LeftButton);
        QCOMPARE(cam(s)->switches, 1);
    }

    // Works through a table's life in order: cash c1, change c2's status, cancel the closing, then
    // close. The scan count tracks the reloads: 1 on opening, 2 after the payment, 3 after the
    // status.
    void ordersWorkedAndTableClosed() {
        MenuScanScreen* s = openScanner();
        TableCommandesScreen* t = scanTable(s);
        QVERIFY(t);
        // Cash one order in: sent, then the table is read again.
        CommandeCard* first = nullptr;
        for (CommandeCard* c : cards(t))
            if (c->order().value("id") == "c1")
                first = c;
        QVERIFY(first);
        QTest::mouseClick(first->findChild<QPushButton*>("encaisser"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/event/menu/commandes/c1/payer", "PATCH"), 1);
        QTRY_COMPARE(f.backend().count("/event/menu/scan/tok-4"), 2);
        // 7500 less c1's 3000. The label changes only once the reload's answer has been handled,
        // so it is waited for.
        QTRY_COMPARE(t->findChild<QLabel*>("resteARegler")->text(), fcfa(4500));

        // A status from the second card's menu.
        CommandeCard* second = nullptr;
        // Cards are looked up anew instead of reusing the earlier list, because the reload in
        // between may have replaced the widgets.
        for (CommandeCard* c : cards(t))
            if (c->order().value("id") == "c2")
                second = c;
        QVERIFY(second);
        QMenu* menu = second->findChild<QMenu*>("statutMenu");
        QVERIFY(menu);
        // The action is triggered directly, without opening the menu; its data holds the status
        // code that is sent, whatever its label says.
        for (QAction* a : menu->actions())
            if (a->data().toString() == "SERVIE")
                a->trigger();
        QTRY_COMPARE(f.backend().count("/event/menu/commandes/c2/statut", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/c2/statut", "PATCH").first().jsonObject().value("statut"),
                 "SERVIE");
        QTRY_COMPARE(f.backend().count("/event/menu/scan/tok-4"), 3);

        // "Annuler" sends nothing. The reload's answer first clears busy.
        QTRY_VERIFY(!t->isBusy());
        QTest::mouseClick(t->findChild<QPushButton*>("encaisserTout"), Qt::LeftButton);
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), "Clôturer la table ?");
        QTest::mouseClick(dialog->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        // Checked only after the overlay is gone and posted events have run; any earlier, a
        // closing request could still be on its way.
        QCOMPARE(f.issuedCount("/cloturer"), 0);

        QTest::mouseClick(t->findChild<QPushButton*>("encaisserTout"), Qt::LeftButton);
        dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/event/menu/tables/" + tableId + "/cloturer", "PATCH"), 1);
        // With nothing left to pay the bottom bar goes, but the three orders stay listed, now all
        // marked as paid.
        QTRY_VERIFY(!bottomShown(t));
        QCOMPARE(cards(t).size(), 3);
        for (CommandeCard* c : cards(t))
            QVERIFY(c->findChild<QWidget*>("paye"));
        // The table screen stays open.
        QCOMPARE(f.nav()->currentPage(), t);
    }

    // A failed payment must leave the table usable: message shown, no reload, busy cleared and the
    // button still enabled for another try.
    void failedChangeSaysSoAndKeepsTheAnswer() {
        MenuScanScreen* s = openScanner();
        TableCommandesScreen* t = scanTable(s);
        QVERIFY(t);
        f.backend().failNext(503, "/payer");
        QTest::mouseClick(cards(t).first()->findChild<QPushButton*>("encaisser"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Échec : ApiException(503): Erreur simulée");
        QCOMPARE(f.backend().count("/event/menu/scan"), 1);
        QVERIFY(!t->isBusy());
        QVERIFY(t->findChild<QPushButton*>("encaisserTout")->isEnabled());

        // A failed reload says nothing and keeps what is shown.
        f.backend().failNext(500, "/event/menu/scan");
        // Called directly so that the test holds the task: a failed reload changes nothing on
        // screen, and the task being ready is the sign that it ended.
        QCoro::Task<> reload = t->_refresh();
        QTRY_VERIFY(reload.isReady());
        // The failed reload counts too: the opening scan plus this one. The refresh button then
        // brings it to 3.
        QCOMPARE(f.backend().count("/event/menu/scan"), 2);
        QCOMPARE(cards(t).size(), 3);
        QCOMPARE(t->findChild<QLabel*>("resteARegler")->text(), fcfa(7500));
        // The refresh action reloads.
        QTest::mouseClick(t->findChild<QToolButton*>("actualiser"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/event/menu/scan"), 3);
    }

    // While a change of the table waits for its answer, a second tap on
    // "Encaisser" (or on another order) sends nothing: it would go out under
    // a key of its own.
    void aSecondTapWhileTheFirstWaitsSendsNothing() {
        MenuScanScreen* s = openScanner();
        TableCommandesScreen* t = scanTable(s);
        QVERIFY(t);
        QList<CommandeCard*> shown = cards(t);
        QVERIFY(shown.size() == 3);
        // A QPointer becomes null if the button is destroyed, so the check below also proves that
        // the card wasn't rebuilt while the payment waits.
        QPointer<QPushButton> encaisser = shown.first()->findChild<QPushButton*>("encaisser");
        QVERIFY(encaisser);
        // Holds back the answer until releaseHeld(), so the taps below surely fall while the first
        // payment is pending.
        f.backend().holdNext("/payer", "PATCH");
        QTest::mouseClick(encaisser, Qt::LeftButton);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QVERIFY(t->isBusy());
        // The button must still be enabled, as a disabled one would swallow the click and the test
        // would prove nothing about the screen ignoring it.
        QVERIFY(encaisser && encaisser->isEnabled());
        QTest::mouseClick(encaisser, Qt::LeftButton);
        for (CommandeCard* c : shown)
            if (auto* other = c->findChild<QPushButton*>("encaisser"); other && other != encaisser)
                QTest::mouseClick(other, Qt::LeftButton);
        f.backend().releaseHeld();
        QTRY_VERIFY(!t->isBusy());
        QVERIFY(testenv::roundTrip(f.backend())); // a second write would have gone out by now
        QCOMPARE(f.issuedCount("/payer", "PATCH"), 1);
        // The opening scan and the single reload that follows the one accepted payment.
        QCOMPARE(f.backend().count("/event/menu/scan/tok-4"), 2);
    }

    // Covers answers with missing or empty parts. The table number may be text or a number, and
    // without a table the title falls back to a dash.
    void answersWithoutOpenOrders_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("title");
        QTest::newRow("no commandes") << QJsonObject{{"table", QJsonObject{{"id", "t1"}, {"numero", "A2"}}}}
                                      << 0 << "Table " + isolated("A2");
        QTest::newRow("all paid") << QJsonObject{{"table", QJsonObject{{"id", "t1"}, {"numero", 7}}},
                                                 {"commandes",
                                                  QJsonArray{tableOrder("p1", "t1", 7, 500, true)}},
                                                 {"totalARegler", 0}}
                                  << 1 << "Table " + isolated("7");
        QTest::newRow("no table") << QJsonObject{{"commandes", QJsonArray{}}} << 0 << "Table —";
    }
    void answersWithoutOpenOrders() {
        QFETCH(QJsonObject, answer);
        QFETCH(int, cards);
        QFETCH(QString, title);
        // The screen is given its answer directly, with no scan before it.
        auto* t = f.open(new TableCommandesScreen("t1", answer));
        QVERIFY(f.show());
        // Qualified because the local `cards`, the expected count, hides the method of the same
        // name.
        QCOMPARE(TstMenuScanScreen::cards(t).size(), cards);
        // The notice is expected to exist only when there are no cards, not merely to be hidden
        // otherwise.
        QCOMPARE(t->findChild<QLabel*>("aucuneCommande") != nullptr, cards == 0);
        if (cards == 0)
            QCOMPARE(t->findChild<QLabel*>("aucuneCommande")->text(), "Aucune commande sur cette table.");
        QVERIFY(!bottomShown(t));
        QCOMPARE(t->findChild<AppBar*>()->title(), title);
    }

    // Saves pictures of both screens in each theme for someone to look at; the pictures themselves
    // are not compared with anything.
    void looksRightInBothThemes() {
        for (const bool dark : {true, false}) {
            // Applied before the screen is created, so its widgets are built under the theme being
            // pictured.
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            MenuScanScreen* s = openScanner();
            f.nav()->resize(420, 760);
            // Contains a slash but no "/menu/", so it is refused and the picture includes the
            // message.
            cam(s)->detect({"<b>x</b>"});
            testenv::saveGrab(s, QString("menu_scan_%1.png").arg(dark ? "dark" : "light"));
            clock->advance(2000ms);
            TableCommandesScreen* t = scanTable(s);
            QVERIFY(t);
            testenv::saveGrab(t, QString("table_commandes_%1.png").arg(dark ? "dark" : "light"));
            QVERIFY(f.nav()->pop());
            QTRY_VERIFY(!s->isBusy());
            // The first pop left the table and this one leaves the scanner, so the next theme
            // starts from the same page stack.
            QVERIFY(f.nav()->pop());
        }
    }
};

QTEST_MAIN(TstMenuScanScreen)
#include "tst_menu_scan_screen.moc"
