/*
 * Runs the main screen in a real window against the fake backend and checks which destinations it
 * offers, which page it shows, its badges, and the work it starts by itself, such as sending
 * waiting sales and replaying queued writes. Most cases set up the device and the backend first,
 * then call open() and settled(), because the screen takes its role, its switches and its stored
 * position from there as it starts. Resizing the window moves the same screen between the bottom
 * bar and the side bar. The fixture and two file-level counters are shared by the cases and set up
 * again before each one.
 */
#include "core/api/token_storage.h"
#include "core/modules/features_providers.h"
#include "core/offline/offline_queue.h"
#include "core/permissions/current_role.h"
#include "core/providers/provider_container.h"
#include "features/evenement/screens/qr_gate_screen.h"
#include "features/main/screens/main_screen.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/selling/pos_screen.h"
#include "features/reservations/reservations_routes.h"
#include "features/reservations/screens/reservations_screen.h"
#include "platform/connectivity.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"

#include <QLabel>
#include <QTest>

using testenv::await;

namespace {

QStringList labels(const QList<NavItem*>& items) {
    QStringList out;
    for (NavItem* item : items)
        out << item->text();
    return out;
}

// Kept at file level because the hooks installed by init() are lambdas that capture nothing.
// init() sets both back to zero, so a case counts only its own calls.
int g_refreshes = 0;
int g_updateChecks = 0;

} // namespace

class TstMainScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // An empty role leaves the key unset, and the screen then reads as the owner's. Called before
    // open(), so that the first list of destinations is already the role's.
    void storeRole(const QString& role) {
        if (!role.isEmpty())
            f.env.preferences->setString(employee_model::kCurrentRoleKey, role);
    }
    // The main screen as the only page of a real window of the given width.
    MainScreen* open(int width) {
        // Sized before the screen is opened, so that it starts in the layout of that width instead
        // of switching to it afterwards.
        f.nav()->resize(width, 700);
        auto* screen = f.openAlone(new MainScreen);
        if (!f.show())
            return nullptr;
        return screen;
    }
    // Waits until the switches have been asked for and the screen shows them.
    bool settled(MainScreen* screen) {
        // The request count is part of the condition so that a screen that has not yet asked for
        // its switches is not taken for one that has finished loading them.
        return testenv::waitFor([&] {
            return !screen->isLoading() && f.backend().count("/organization/features") > 0 &&
                   !providers().read(featuresProvider).isLoading();
        });
    }
    // Looked up again at each call, as a change of role or of switches can replace the items; a
    // list held across such a change could point at deleted ones.
    QList<NavItem*> bottomItems(MainScreen* screen) { return screen->bottomBar()->findChildren<NavItem*>(); }
    QList<SideItem*> sideRows(MainScreen* screen) {
        // The hub entries are SideItems too, but stand for no tab. They are left out, so that
        // positions in this list match the destinations.
        QList<SideItem*> rows;
        for (SideItem* item : screen->sideBar()->findChildren<SideItem*>())
            if (item->tab())
                rows << item;
        return rows;
    }
    // One hub section, "Compte", whose entry "Mon équipe" opens the page "teamPage".
    void addTeamHubEntry(int* built = nullptr) {
        // The counter is captured as a pointer and written each time the route builds its page, so
        // the caller's int must outlive those openings. With null, nothing is counted.
        routes::add("equipe", [built] {
            if (built)
                ++*built;
            auto* page = new QWidget;
            page->setObjectName("teamPage");
            return page;
        });
        // The entry reaches the page through the route name "equipe", which must stay the same as
        // the one added above. The switches are ignored: the entry is offered whatever they say.
        routes::hub::setSource([](const std::optional<FeatureMap>&) {
            return QList<routes::hub::Section>{{"Compte", {{0xe7ef, "Mon équipe", "equipe", {}}}}};
        });
    }
    // Two sales of till "c1" waiting for the ledger.
    void storeWaitingSales() {
        pos_models::saveCaisses({Caisse{"c1", "Bar", "2025-01-01T00:00:00.000"}});
        f.env.preferences->setBool("pos_sync_historique_migre", true);
        // The ledger starts empty, so a size of 2 later on means that these two sales arrived, and
        // neither of them twice.
        f.backend().setCollection("/event/finance/transactions", {});
        for (const char* id : {"v1", "v2"})
            pos_models::ajouterVente("c1", pos_fixtures::vente(id));
    }
    void queueWrites(int n) {
        // Each write is awaited, so all n are in the queue when this returns, and a screen opened
        // next finds them there. They differ by their event name: "0" and "1" for n = 2.
        auto queue = providers().read(pendingWritesProvider.notifier());
        for (int i = 0; i < n; ++i)
            await(queue->enqueue(PendingWrite::create("POST", "/event/reservations",
                                                      QJsonObject{{"nomEvenement", QString::number(i)}}, "",
                                                      "reservation")));
    }

private slots:
    void init() {
        f.start({.window = {600, 700}});
        f.backend().setCollection("/event/reservations", {});
        g_refreshes = 0;
        g_updateChecks = 0;
        routes::hooks::addRefreshAfterSync([] { ++g_refreshes; });
        // Counts a check only when the widget handed to the hook is the main screen itself.
        routes::hooks::setUpdateCheck([](QWidget* context) {
            if (qobject_cast<MainScreen*>(context))
                ++g_updateChecks;
        });
    }
    void cleanup() { f.stop(); }

    void destinations_data() {
        QTest::addColumn<QString>("role"); // stored role; empty: the owner
        QTest::addColumn<QJsonObject>("features");
        QTest::addColumn<QStringList>("tabs");
        // An empty answer stands for everything on: a switch that the backend does not name counts
        // as on. The objects below therefore list only what is off.
        const QJsonObject on;
        const QJsonObject noCaisse{{"caisse", false}};
        const QJsonObject noResa{{"reservations", false}};
        const QJsonObject neither{{"caisse", false}, {"reservations", false}};
        // Turns off even the switches close to the staff's own tabs, such as "controleAcces" for
        // Contrôle, to show that those tabs stay.
        const QJsonObject allOff{{"caisse", false},        {"reservations", false}, {"controleAcces", false},
                                 {"commandeTable", false}, {"crm", false},          {"devis", false}};
        const QStringList full{"Accueil", "Caisse", "Réservations", "Espaces", "Plus"};
        // The owner, "gerant" and "manager" share the same four lists. A switch that is off
        // removes its tab and the later ones move up: without Caisse, Réservations goes from
        // position 1 + 1 to 1.
        for (const QString& role : {QString(), QStringLiteral("gerant"), QStringLiteral("manager")}) {
            const QString who = role.isEmpty() ? QStringLiteral("owner") : role;
            QTest::newRow(qPrintable(who + " all on")) << role << on << full;
            QTest::newRow(qPrintable(who + " no caisse"))
                << role << noCaisse << QStringList{"Accueil", "Réservations", "Espaces", "Plus"};
            QTest::newRow(qPrintable(who + " no reservations"))
                << role << noResa << QStringList{"Accueil", "Caisse", "Espaces", "Plus"};
            QTest::newRow(qPrintable(who + " neither"))
                << role << neither << QStringList{"Accueil", "Espaces", "Plus"};
        }
        const QList<QPair<QString, QStringList>> staff{
            {"securite", {"Contrôle", "Profil"}},
            {"caissier", {"Caisse", "Profil"}},
            {"serveur", {"Caisse", "Commande", "Profil"}},
            {"comptable", {"Finance", "Profil"}},
            {"receptionniste", {"Réservations", "Contrôle", "Profil"}},
            {"technicien", {"Espaces", "Terrain", "Profil"}},
        };
        // Staff tabs do not depend on the switches.
        for (const auto& [role, tabs] : staff) {
            QTest::newRow(qPrintable(role + " all on")) << role << on << tabs;
            QTest::newRow(qPrintable(role + " all off")) << role << allOff << tabs;
        }
        // The caisse switch is off here, yet Caisse is expected: read as a caissier, the role gets
        // the staff list, which ignores the switches.
        QTest::newRow("unknown role reads as caissier")
            << "patron" << noCaisse << QStringList{"Caisse", "Profil"};
    }
    // The bottom bar lists the destinations in order; the side bar the same but "Plus".
    void destinations() {
        QFETCH(QString, role);
        QFETCH(QJsonObject, features);
        QFETCH(QStringList, tabs);
        storeRole(role);
        f.org().features = features;
        MainScreen* screen = open(600);
        QVERIFY(screen);
        QVERIFY(settled(screen));
        QTRY_COMPARE(labels(bottomItems(screen)), tabs);
        QVERIFY(screen->bottomBar()->isVisible());

        // The same screen is widened, not opened again, so both bars are compared for one role and
        // one set of switches.
        f.nav()->resize(1200, 700);
        QTRY_VERIFY(screen->sideBar()->isVisible());
        QStringList side;
        for (SideItem* row : sideRows(screen))
            side << row->text();
        // Where "Plus" is present it is the last tab, so removing it leaves tabs.first() as the
        // page expected below.
        tabs.removeAll("Plus");
        QCOMPARE(side, tabs);
        // Every destination shows its page; pages of later features show their title.
        QWidget* page = screen->currentPage();
        QVERIFY(page);
        QCOMPARE(page->findChild<AppBar*>()->title(), tabs.first());
    }

    // Bottom bar below 900 pixels of window width, side bar from 900.
    void barSwitchesAt900() {
        // 899 and 900 are the two sides of the limit. Going back to 899 at the end shows that the
        // switch works in both directions.
        MainScreen* screen = open(899);
        QVERIFY(screen);
        QVERIFY(settled(screen));
        QVERIFY(screen->bottomBar()->isVisible());
        QVERIFY(!screen->sideBar()->isVisible());
        f.nav()->resize(900, 700);
        QTRY_VERIFY(screen->sideBar()->isVisible());
        QVERIFY(!screen->bottomBar()->isVisible());
        QCOMPARE(screen->sideBar()->width(), MainScreen::kSideBarWidth);
        f.nav()->resize(899, 700);
        QTRY_VERIFY(screen->bottomBar()->isVisible());
        QVERIFY(!screen->sideBar()->isVisible());
    }

    void tappingSelectsAndKeepsPages() {
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        // Remembered to be compared after leaving and coming back: the same pointer means the page
        // was kept and not built again.
        QWidget* first = screen->pageOf(MainTab::accueil);
        QTest::mouseClick(bottomItems(screen)[2], Qt::LeftButton);
        // The provider holds a position in the list, not the identity of a tab. For the owner with
        // everything on, position 2 is Réservations.
        QCOMPARE(providers().read(mainTabProvider), 2);
        QCOMPARE(screen->currentPage(), screen->pageOf(MainTab::reservations));
        QVERIFY(bottomItems(screen)[2]->isCurrent());
        QVERIFY(!bottomItems(screen)[0]->isCurrent());
        QTest::mouseClick(bottomItems(screen)[0], Qt::LeftButton);
        QCOMPARE(screen->currentPage(), first); // kept alive
    }

    void storedPositionBeyondListSelectsLast() {
        storeRole("securite");
        // Position 4 exists in the owner's five tabs, but "securite" has only Contrôle and Profil.
        // The screen falls back to the last one, position 1, instead of indexing past the end.
        providers().read(mainTabProvider.notifier())->set(4);
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        QCOMPARE(screen->selectedPosition(), 1);
        QCOMPARE(screen->currentPage(), screen->pageOf(MainTab::profil));
        QVERIFY(bottomItems(screen)[1]->isCurrent());
    }

    // Other screens select destinations by what they are, whatever the role.
    void selectTabByIdentity_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QJsonObject>("features");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("position"); // -1: not offered
        QTest::newRow("owner reservations") << "" << QJsonObject() << int(MainTab::reservations) << 2;
        // With Caisse off the owner's list is Accueil, Réservations, Espaces, Plus, so
        // Réservations is at 1 and Espaces at 2. The same tab has another position for another
        // role, which is why callers must not pass a position.
        QTest::newRow("owner reservations, no caisse")
            << "" << QJsonObject{{"caisse", false}} << int(MainTab::reservations) << 1;
        QTest::newRow("owner espaces, no caisse")
            << "" << QJsonObject{{"caisse", false}} << int(MainTab::espaces) << 2;
        QTest::newRow("receptionist reservations")
            << "receptionniste" << QJsonObject() << int(MainTab::reservations) << 0;
        QTest::newRow("technician espaces") << "technicien" << QJsonObject() << int(MainTab::espaces) << 0;
        QTest::newRow("cashier reservations")
            << "caissier" << QJsonObject() << int(MainTab::reservations) << -1;
    }
    void selectTabByIdentity() {
        QFETCH(QString, role);
        QFETCH(QJsonObject, features);
        QFETCH(int, tab);
        QFETCH(int, position);
        storeRole(role);
        f.org().features = features;
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        // Starting from 0 makes a refusal visible: for a tab not offered, selectTab returns false
        // and the selection must still be 0, which is what max(-1, 0) expects.
        providers().read(mainTabProvider.notifier())->set(0);
        QCOMPARE(main_screen::selectTab(MainTab(tab)), position >= 0);
        QCOMPARE(screen->selectedPosition(), std::max(position, 0));
        if (position >= 0)
            QCOMPARE(screen->currentPage(), screen->pageOf(MainTab(tab)));
    }

    void caisseBadgeInBothLayouts() {
        pos_models::saveCaisses({Caisse{"c1", "Bar", "2025-01-01T00:00:00.000"}});
        f.env.preferences->setBool("pos_sync_historique_migre", true);
        for (const char* id : {"v1", "v2", "v3"})
            pos_models::ajouterVente("c1", pos_fixtures::vente(id));
        // The sales were written straight to the store, so the provider is told to count them
        // again before the screen reads it.
        providers().read(ventesNonSyncProvider.notifier())->rafraichir();
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        QCOMPARE(screen->badgeCount(), 3);
        // Only the Caisse item carries the number; the others must stay at 0, so that a badge
        // given to the wrong tab is noticed.
        for (NavItem* item : bottomItems(screen))
            QCOMPARE(item->badge(), item->tab() == MainTab::caisse ? 3 : 0);
        f.nav()->resize(1000, 700);
        QTRY_VERIFY(screen->sideBar()->isVisible());
        for (SideItem* row : sideRows(screen))
            QCOMPARE(row->badge(), row->tab() == MainTab::caisse ? 3 : 0);

        // Emptying the till and counting again must clear the badges in both bars, the hidden one
        // included. They are read with no wait, so they have to follow the count at once.
        pos_models::saveVentesCaisse("c1", {});
        providers().read(ventesNonSyncProvider.notifier())->rafraichir();
        for (SideItem* row : sideRows(screen))
            QCOMPARE(row->badge(), 0);
        for (NavItem* item : bottomItems(screen))
            QCOMPARE(item->badge(), 0);
    }

    // A device started (or signed in) and used elsewhere than at the till sends
    // the till's waiting sales all the same: the main screen starts a run.
    void waitingSalesSentAtStart() {
        storeWaitingSales();
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        // The ledger is waited for first, then the badge, which falls to 0 only once the sales are
        // marked as sent on the device.
        QTRY_COMPARE(f.backend().collection("/event/finance/transactions").size(), 2);
        QTRY_COMPARE(screen->badgeCount(), 0);
    }

    // Sales left waiting by a run the backend could not answer, then a restart,
    // and the device used at the gate: the till is never opened, and the sales
    // go all the same.
    void waitingSalesSentAfterARestartWithoutTheTill() {
        storeWaitingSales();
        // Every request is dropped until clearFaults(), so this run cannot deliver anything. Its
        // exception is ignored: what counts is that both sales are still waiting afterwards.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
        try {
            await(providers().read(ventesNonSyncProvider.notifier())->synchroniser());
        } catch (const std::exception&) {
        }
        QCOMPARE(providers().read(posSyncServiceProvider)->nombreNonSynchronisees(), 2);
        f.backend().clearFaults();

        // A new process: nothing of the last one in memory, the device's store as it was.
        f.closeWindow();
        // The window is closed before the providers are replaced, so that no screen of the old
        // process is left using them. The stored sales are not touched and are all that the new
        // start has to go on.
        f.restartProviders();
        PosSessions::instance().resetForNewProcess();
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        f.nav()->push(new QrGateScreen);
        QTRY_COMPARE(f.backend().collection("/event/finance/transactions").size(), 2);
        QTRY_COMPARE(screen->badgeCount(), 0);
        // The gate is still the page in view and no till screen was ever built, so the sales were
        // sent by the main screen's own run.
        QVERIFY(qobject_cast<QrGateScreen*>(f.nav()->currentPage()));
        QVERIFY(f.nav()->findChildren<PosScreen*>().isEmpty());
    }

    // Getting the network back replays the queue once; a start while online does not.
    void replayWhenNetworkReturns() {
        queueWrites(2);
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        // Without letting the posted work run first, the zero below could mean only that nothing
        // had happened yet.
        testenv::runPosted(); // what the start asked for is under way
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
        const int refreshes = g_refreshes;

        // The replay answers a change from offline to online, so the network has to be lost before
        // it can return. Losing it must send nothing.
        f.env.connectivity->setOffline(true);
        testenv::runPosted(); // the change is handled
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
        f.env.connectivity->setOffline(false);
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        // The falling count refreshed the lists.
        QVERIFY(g_refreshes > refreshes);
        // Two requests and two stored reservations: each queued write was sent once.
        QCOMPARE(f.backend().collection("/event/reservations").size(), 2);
    }

    void firstFrameMarksTillsAndChecksOnce() {
        // Emptied first, so that the sessions can only be marked as connected again by the screen
        // opened below.
        PosSessions::instance().vider();
        QVERIFY(!PosSessions::instance().connecte());
        const int checks = g_updateChecks;
        MainScreen* screen = open(600);
        QVERIFY(screen);
        QTRY_VERIFY(PosSessions::instance().connecte());
        // init() has set the counter to 0, so this waits for exactly 1. The second screen opened
        // in the same run must not raise it.
        QTRY_COMPARE(g_updateChecks, std::min(checks + 1, 1));
        open(600);
        testenv::runPosted(); // what the second start asked for is under way
        QCOMPARE(g_updateChecks, 1);
    }

    // On a wide window the hub entries open inside the shell; narrowing shows the
    // tabs again and widening brings the hub page back.
    void hubPageInsideWideShell() {
        int built = 0;
        addTeamHubEntry(&built);
        MainScreen* screen = open(1200);
        QVERIFY(settled(screen));
        QLabel* section = screen->sideBar()->findChild<QLabel*>("sideSectionTitle");
        QVERIFY(section);
        QCOMPARE(section->text(), QStringLiteral("COMPTE"));
        auto* entry = screen->sideBar()->findChild<SideItem*>("sideHubItem");
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        // A single click builds the page a single time.
        QCOMPARE(built, 1);
        QCOMPARE(screen->currentPage()->objectName(), QStringLiteral("teamPage"));
        // While a hub page is shown no tab is marked, though one is still selected underneath: it
        // is the page seen when the window narrows.
        for (SideItem* row : sideRows(screen))
            QVERIFY(!row->isCurrent());

        f.nav()->resize(700, 700);
        QTRY_VERIFY(screen->bottomBar()->isVisible());
        QCOMPARE(screen->currentPage(), screen->pageOf(MainTab::accueil));
        f.nav()->resize(1200, 700);
        QTRY_COMPARE(screen->currentPage()->objectName(), QStringLiteral("teamPage"));

        // Choosing a tab ends the hub page for good: the provider is emptied, so a later resize
        // has nothing to bring back.
        QTest::mouseClick(sideRows(screen)[1], Qt::LeftButton);
        QVERIFY(!providers().read(webHubScreenProvider));
        QCOMPARE(screen->currentPage(), screen->pageOf(MainTab::caisse));
        QVERIFY(sideRows(screen)[1]->isCurrent());
    }

    void waiterHasNoHubEntries() {
        routes::add("academie", [] { return new QWidget; });
        // The source offers an entry to everyone and the window is wide enough to show it, so its
        // absence below comes from the role alone.
        routes::hub::setSource([](const std::optional<FeatureMap>&) {
            return QList<routes::hub::Section>{{"Aide", {{0xe80c, "Académie", "academie", {}}}}};
        });
        storeRole("serveur");
        MainScreen* screen = open(1200);
        QVERIFY(settled(screen));
        QVERIFY(!screen->sideBar()->findChild<SideItem*>("sideHubItem"));
    }

    void registeredPagesAndThemeRebuild() {
        // Registered before the screen opens, so that the tab's page is built from this route and
        // not from the title-only page.
        routes::add(route::tab::espaces, [] {
            auto* page = new QWidget;
            page->setObjectName("espacesPage");
            return page;
        });
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        QWidget* espaces = screen->pageOf(MainTab::espaces);
        QCOMPARE(espaces->objectName(), QStringLiteral("espacesPage"));
        // A QPointer turns null when its widget is deleted, which proves that the old page went.
        // The raw pointer must not be used after the theme change.
        QPointer<QWidget> before = espaces;
        AppColors::setGlobalDark(false);
        AppTheme::apply(AppTheme::light());
        QTRY_VERIFY(!before);
        QCOMPARE(screen->pageOf(MainTab::espaces)->objectName(), QStringLiteral("espacesPage"));
        // The theme is shared by the whole process, so dark is put back for the cases that follow.
        AppColors::setGlobalDark(true);
        AppTheme::apply(AppTheme::dark());
    }

    // Only the destination in view has its page after sign-in, so a long list
    // behind another destination is neither asked for nor built; a page is built
    // when first chosen and kept.
    void pagesBuiltWhenFirstShown() {
        // With the real route installed, choosing the tab would build the true list screen and
        // load its rows; without it the checks below would prove nothing.
        reservations_routes::install();
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(
                QJsonObject{{"id", QString::number(i)}, {"statut", "OPTION"}, {"nomEvenement", "Gala"}});
        f.backend().setCollection("/event/reservations", many);
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        QVERIFY(screen->builtPage(MainTab::accueil));
        QCOMPARE(screen->currentPage(), screen->builtPage(MainTab::accueil));
        // builtPage() gives null for a page not built yet, so the question itself builds none.
        for (MainTab tab : {MainTab::caisse, MainTab::reservations, MainTab::espaces, MainTab::plus})
            QVERIFY(!screen->builtPage(tab));
        QVERIFY(!screen->findChild<ReservationsScreen*>());
        QCOMPARE(f.issuedCount("/event/reservations", "GET"), 0);

        QTest::mouseClick(bottomItems(screen)[2], Qt::LeftButton);
        auto* reservations = qobject_cast<ReservationsScreen*>(screen->builtPage(MainTab::reservations));
        QVERIFY(reservations);
        QCOMPARE(screen->currentPage(), reservations);
        QTRY_COMPARE(f.backend().count("/event/reservations", "GET"), 1);
        // Leaving and coming back must show the same widget, and only one such screen may exist;
        // Espaces, never chosen, is still not built.
        QTest::mouseClick(bottomItems(screen)[0], Qt::LeftButton);
        QTest::mouseClick(bottomItems(screen)[2], Qt::LeftButton);
        QCOMPARE(screen->currentPage(), reservations);
        QCOMPARE(screen->findChildren<ReservationsScreen*>().size(), 1);
        QVERIFY(!screen->builtPage(MainTab::espaces));
    }

    // The wide shell shows a hub page only to the account and the role that chose it.
    void hubPageStaysWithItsAccountAndRole_data() {
        QTest::addColumn<bool>("newAccount"); // else: the role changes to one without "Plus"
        QTest::newRow("another account") << true;
        QTest::newRow("role without Plus") << false;
    }
    void hubPageStaysWithItsAccountAndRole() {
        QFETCH(bool, newAccount);
        addTeamHubEntry();
        MainScreen* screen = open(1200);
        QVERIFY(settled(screen));
        QTest::mouseClick(screen->sideBar()->findChild<SideItem*>("sideHubItem"), Qt::LeftButton);
        QCOMPARE(screen->currentPage()->objectName(), QStringLiteral("teamPage"));

        if (newAccount) {
            // Sign-out, then another account signs in on the same process.
            await(TokenStorage::clear(session::ClearMode::Full));
            providers().resetSession();
            f.signIn();
            screen = open(1200);
            QVERIFY(settled(screen));
            // The entry is offered to the new account as well, so the page is absent because it
            // was not chosen, not because it is unavailable.
            QVERIFY(screen->sideBar()->findChild<SideItem*>("sideHubItem"));
        } else {
            current_role::signedIn(EmployeeRole::serveur);
            QTRY_COMPARE(labels(bottomItems(screen)), QStringList({"Caisse", "Commande", "Profil"}));
        }
        QVERIFY(!providers().read(webHubScreenProvider));
        QVERIFY(!screen->findChild<QWidget*>("teamPage"));
        // The screen must be back on the page of the selected destination, and not left on an
        // empty place where the hub page was.
        QCOMPARE(screen->currentPage(),
                 screen->builtPage(screen->destinations().at(screen->selectedPosition())));
        // A hub page leaves no row marked, so exactly one marked row shows that the side bar too
        // has returned to the tabs.
        int marked = 0;
        for (SideItem* row : sideRows(screen))
            marked += row->isCurrent();
        QCOMPARE(marked, 1);
    }

    // The role is read afresh when the session changes.
    void roleChangeRebuildsDestinations() {
        MainScreen* screen = open(600);
        QVERIFY(settled(screen));
        QCOMPARE(labels(bottomItems(screen)).size(), 5);
        // The screen is already open with the owner's five tabs; it has to replace them itself,
        // without being opened again.
        current_role::signedIn(EmployeeRole::caissier);
        QTRY_COMPARE(labels(bottomItems(screen)), QStringList({"Caisse", "Profil"}));
    }

    // Switches that fail to load count as on.
    void failedSwitchesCountAsOn() {
        // A successful answer would remove Caisse. Since each request fails with 500, finding
        // Caisse in the list shows that the failure was read as on.
        f.org().features = QJsonObject{{"caisse", false}};
        f.backend().failNext(500, "/organization/features", -1);
        MainScreen* screen = open(600);
        // Waits for the request to be made, so that the list is not compared before the screen has
        // even asked.
        QTRY_VERIFY(f.backend().count("/organization/features") > 0);
        QTRY_COMPARE(labels(bottomItems(screen)),
                     QStringList({"Accueil", "Caisse", "Réservations", "Espaces", "Plus"}));
        f.backend().clearFaults();
    }
};

QTEST_MAIN(TstMainScreen)
#include "tst_main_screen.moc"
