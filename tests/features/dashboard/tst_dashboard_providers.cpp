/*
 * Checks the data side of the dashboard against fakes, with no widgets: the combined load of four
 * backend reads, the parsing of their answers, stored copies, session renewal, sales figures,
 * pending orders and the first-steps flag. Before each test init() rebuilds the shared state:
 * memory preferences, the global provider container, a manual clock and a signed-in fake backend.
 * A test changes the fakes or the stored data first, then reads a provider and waits for its
 * future. The container holds what it has read, so a second read only reaches the backend after
 * invalidate() or a container reset.
 */
#include "core/api/api_exception.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/bilan/bilan_provider.h"
#include "features/commande_table/menu_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/preference_store.h"
#include "support/fake_account.h"
#include "support/fake_backend.h"
#include "support/fake_dashboard.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

// The client's name is derived from the id, so "t1" gives "Client t1" and rows stay
// distinguishable.
QJsonObject resa(const QString& id) {
    return {{"id", id}, {"statut", "confirmee"}, {"client", QJsonObject{{"nom", "Client " + id}}}};
}

using pos_fixtures::venteAt;

} // namespace

// Qt Test runs all the slots on one instance, so state left in a member reaches the next test
// unless init() replaces it.
class TstDashboardProviders : public QObject {
    Q_OBJECT

    testenv::Platform env;
    // The two fakes below are constructed from *backend, which is why it is declared before them
    // and reset after them in cleanup().
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<FakeDashboard> dash;
    std::unique_ptr<FakeAccounts> accounts;
    // Not owned: app_clock takes the clock in init(), and the pointer is stale once cleanup() has
    // replaced it.
    ManualClock* clock = nullptr;

    // Waits for the combined load and rethrows its failure, which the failing cases catch.
    DashboardData load() { return await(providers().readFuture(dashboardProvider)); }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
        // The callback is dropped, so a retry scheduled through this timer never runs: one
        // injected fault is enough to fail a load, and request counts stay exact.
        providers().setRetryTimer([](std::chrono::milliseconds, std::function<void()>) {});
        auto manual = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(18, 30)));
        // The raw pointer has to be taken before the move below empties the unique_ptr.
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        backend->setRequireAuth(true);
        backend->signIn();
        dash = std::make_unique<FakeDashboard>(*backend);
        // Awkward on purpose: 12.9 must be read as 12, and the bare text among the upcoming
        // reservations must be skipped, leaving 2 of 3 entries.
        dash->dashboard = {{"totalReservations", 12.9},
                           {"reservationsAujourdhui", QJsonArray{resa("t1"), resa("t2")}},
                           {"prochaines", QJsonArray{resa("p1"), "texte", resa("p2")}}};
        dash->finance = {{"entrees", 1250000}, {"enAttente", 300000.5}};
        accounts = std::make_unique<FakeAccounts>(*backend);
        accounts->me = {{"firstName", "Aya"}, {"lastName", "Kouassi"}};
        backend->setCollection("/event/espaces", {QJsonObject{{"id", "e1"}, {"nom", "Salle Akwaba"}}});
    }
    // The fakes built on the backend go before it, and the clock is replaced last, after the
    // container that may still hold values read with it.
    void cleanup() {
        dash.reset();
        accounts.reset();
        backend.reset();
        ProviderContainer::resetGlobal();
        app_clock::setClock(nullptr);
    }

    void readsTheFourAnswers() {
        const DashboardData d = load();
        QCOMPARE(d.firstName, "Aya");
        QCOMPARE(d.lastName, "Kouassi");
        QCOMPARE(d.totalReservations, 12);
        QCOMPARE(d.nbAujourdhui, 2);
        QCOMPARE(d.prochaines.size(), 2);
        // Index 1 is "p2" because the text between the two objects was dropped without leaving a
        // gap.
        QCOMPARE(d.prochaines[1].value("id").toString(), "p2");
        QCOMPARE(d.entrees, 1250000.0);
        QCOMPARE(d.enAttente, 300000.5);
        QVERIFY(d.hasEspaces);
        for (const char* path :
             {"/event/reservations/dashboard", "/event/finance/summary", "/event/espaces", "/auth/me"})
            QCOMPARE(backend->count(QLatin1String(path), "GET"), 1);
        // The user is kept as compact JSON, compared character for character, so key order and
        // spacing matter here.
        QCOMPARE(env.preferences->getString(dashboard_data::kCurrentUserKey),
                 std::optional<QString>(R"({"firstName":"Aya","lastName":"Kouassi"})"));
    }

    // Rows with valid set to false are expected to throw. Their last four values are fillers that
    // answersTable() does not fetch.
    void answersTable_data() {
        QTest::addColumn<QJsonValue>("dashboard");
        QTest::addColumn<QJsonValue>("finance");
        QTest::addColumn<QJsonValue>("espaces");
        QTest::addColumn<QJsonValue>("me");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("today");
        QTest::addColumn<bool>("hasEspaces");
        const QJsonArray one{QJsonObject{{"id", "e1"}}};
        QTest::newRow("all absent") << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject())
                                    << QJsonValue(one) << QJsonValue(QJsonObject()) << true << "" << 0 << 0
                                    << true;
        // The user may also come wrapped in a "user" object, and an empty list of spaces is valid:
        // it only turns hasEspaces off.
        QTest::newRow("no spaces") << QJsonValue(QJsonObject{{"totalReservations", 4}})
                                   << QJsonValue(QJsonObject()) << QJsonValue(QJsonArray())
                                   << QJsonValue(QJsonObject{{"user", QJsonObject{{"firstName", "Koffi"}}}})
                                   << true << "Koffi" << 4 << 0 << false;
        // A null figure counts as 0, unlike a figure sent as text, which the next rows show to be
        // refused.
        QTest::newRow("null figures") << QJsonValue(QJsonObject{{"totalReservations", QJsonValue()}})
                                      << QJsonValue(QJsonObject{{"entrees", QJsonValue()}}) << QJsonValue(one)
                                      << QJsonValue(QJsonObject()) << true << "" << 0 << 0 << true;
        QTest::newRow("figure as text")
            << QJsonValue(QJsonObject{{"totalReservations", "12"}}) << QJsonValue(QJsonObject())
            << QJsonValue(one) << QJsonValue(QJsonObject()) << false << "" << 0 << 0 << false;
        QTest::newRow("amount as text")
            << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject{{"entrees", "5"}}) << QJsonValue(one)
            << QJsonValue(QJsonObject()) << false << "" << 0 << 0 << false;
        QTest::newRow("dashboard a list")
            << QJsonValue(QJsonArray()) << QJsonValue(QJsonObject()) << QJsonValue(one)
            << QJsonValue(QJsonObject()) << false << "" << 0 << 0 << false;
        QTest::newRow("spaces an object")
            << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject())
            << QJsonValue(QJsonObject()) << false << "" << 0 << 0 << false;
        // A default QJsonValue is null. As the user's answer it is refused, while the empty object
        // of "all absent" is accepted and gives empty names.
        QTest::newRow("me empty answer") << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject())
                                         << QJsonValue(one) << QJsonValue() << false << "" << 0 << 0 << false;
    }
    void answersTable() {
        QFETCH(QJsonValue, dashboard);
        QFETCH(QJsonValue, finance);
        QFETCH(QJsonValue, espaces);
        QFETCH(QJsonValue, me);
        QFETCH(bool, valid);
        // Must return before the plain call further down, which would throw out of the test.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatError,
                                     dashboard_data::fromAnswers(dashboard, finance, espaces, me));
            return;
        }
        const DashboardData d = dashboard_data::fromAnswers(dashboard, finance, espaces, me);
        QTEST(d.firstName, "firstName");
        QTEST(d.totalReservations, "total");
        QTEST(d.nbAujourdhui, "today");
        QTEST(d.hasEspaces, "hasEspaces");
    }

    void userAbsentStoresEmptyObject() {
        backend->route("GET", "/auth/me",
                       [](const FakeRequest&) { return FakeResponse::json(QJsonObject()); });
        const DashboardData d = load();
        QVERIFY(d.firstName.isEmpty() && d.lastName.isEmpty());
        // An empty answer is still written, as "{}", so the key exists after the load.
        QCOMPARE(env.preferences->getString(dashboard_data::kCurrentUserKey), std::optional<QString>("{}"));
    }

    // Unreachable backend: each read answers from its stored copy; one copy
    // missing fails the whole load.
    void offlineFromStoredCopies() {
        // This online load is what fills the stored copies the next one falls back on.
        load();
        // Without this the second load() would return the held value and never try the backend.
        providers().invalidate(dashboardProvider);
        backend->dropNext({}, -1);
        const DashboardData d = load();
        QCOMPARE(d.firstName, "Aya");
        QCOMPARE(d.totalReservations, 12);

        backend->clearFaults();
        // Copies are keyed by "apicache_" followed by the request path. Removing one leaves the
        // other three in place.
        env.preferences->remove("apicache_/event/finance/summary");
        providers().invalidate(dashboardProvider);
        backend->dropNext({}, -1);
        QVERIFY_THROWS_EXCEPTION(std::exception, load());
    }

    // The four reads at a token expiry renew the session once and all succeed.
    void expiryRenewsOnce() {
        // Only the access tokens expire. The refresh token still works, so the renewal can
        // succeed.
        backend->expireAccessTokens();
        const DashboardData d = load();
        QCOMPARE(d.totalReservations, 12);
        QCOMPARE(backend->count("/auth/refresh", "POST"), 1);
    }

    void refusedAnswerFails() {
        // One refused read out of four is enough: no partial dashboard is returned.
        backend->failNext(500, "/event/finance/summary");
        QVERIFY_THROWS_EXCEPTION(ApiException, load());
    }

    // Today's sales over every till: yesterday 23:59 and cancelled sales are left out.
    void posVentesCount() {
        // The clock stands at 18:30. v1 at 00:00 counts because midnight is included, v2 is
        // yesterday's, v3 is cancelled and v4 at 17:30 is on the other till, hence 2.
        const QDateTime now = clock->now();
        pos_models::saveCaisses({{"default", "Caisse principale", "2025-01-01T00:00:00.000"},
                                 {"bar", "Bar", "2025-01-01T00:00:00.000"}});
        pos_models::saveVentesCaisse("default",
                                     {venteAt("v1", QDateTime(now.date(), QTime(0, 0)), 1000),
                                      venteAt("v2", QDateTime(now.date().addDays(-1), QTime(23, 59)), 1000),
                                      venteAt("v3", now.addSecs(-60), 1000, true)});
        pos_models::saveVentesCaisse("bar", {venteAt("v4", now.addSecs(-3600), 2500)});
        QCOMPARE(await(providers().readFuture(posVentesCountProvider)), 2);
    }

    // The range includes its start and excludes its end: v1 at midnight counts, v2 one second
    // earlier and v5 exactly at now do not, and v3 is cancelled. Only "bar" is saved as a till,
    // yet v1 under "default" is counted too.
    void bilanRange() {
        const QDateTime now = clock->now();
        const QDateTime midnight(now.date(), QTime(0, 0));
        pos_models::saveCaisses({{"bar", "Bar", "2025-01-01T00:00:00.000"}});
        pos_models::saveVentesCaisse("default", {venteAt("v1", midnight, 1500),
                                                 venteAt("v2", midnight.addSecs(-1), 9000),
                                                 venteAt("v3", now.addSecs(-10), 7000, true)});
        pos_models::saveVentesCaisse("bar",
                                     {venteAt("v4", now.addSecs(-60), 2500.5), venteAt("v5", now, 100)});
        const BilanData bilan = await(providers().readFuture(bilanProvider(BilanRange{midnight, now})));
        QCOMPARE(bilan.nbVentes, 2);
        // A total held with decimals adds as the sale shows it: 1 500 + 2 501.
        QCOMPARE(bilan.total, 4001.0);
    }

    // Checks both the result and the request: the status goes out as a query parameter and only c1
    // comes back. lastRequest() holds the latest request, so no other read may be added before
    // that line.
    void pendingMenuOrders() {
        backend->setCollection("/event/menu/commandes",
                               {QJsonObject{{"id", "c1"}, {"statut", "EN_ATTENTE"}, {"espaceId", "e1"}},
                                QJsonObject{{"id", "c2"}, {"statut", "SERVIE"}, {"espaceId", "e1"}}});
        const QList<QJsonObject> orders = await(providers().readFuture(menuCommandesEnAttenteProvider));
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].value("id").toString(), "c1");
        QCOMPARE(backend->lastRequest().query.value("statut"), "EN_ATTENTE");
    }

    // Visible on a fresh device; "Masquer" holds across a sign-out and a new
    // session; the profile's re-show brings it back.
    void premiersPas() {
        QVERIFY(providers().read(premiersPasVisibleProvider));
        providers().read(premiersPasVisibleProvider.notifier())->masquer();
        QVERIFY(!providers().read(premiersPasVisibleProvider));
        session::clearPreferences(session::ClearMode::Full);
        // A new container forces the flag to be read from the preferences again, not from the
        // value held before.
        ProviderContainer::resetGlobal();
        QVERIFY(!providers().read(premiersPasVisibleProvider));
        providers().read(premiersPasVisibleProvider.notifier())->reafficher();
        QVERIFY(providers().read(premiersPasVisibleProvider));
        // Showing the card again stores false and does not remove the key.
        QCOMPARE(env.preferences->getBool(dashboard_data::kPremiersPasMasqueKey), std::optional<bool>(false));
    }
};

// Starts a QCoreApplication only, so no test here may create a widget.
QTEST_GUILESS_MAIN(TstDashboardProviders)
#include "tst_dashboard_providers.moc"
