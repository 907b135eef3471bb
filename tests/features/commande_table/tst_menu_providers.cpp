/*
 * Exercises the menu providers end to end against the fake backend: a test prepares the backend's
 * answers, reads or listens to a provider through the container, then checks the value and the
 * requests the backend recorded. Request counts are the main evidence, since a kept value adds
 * none while a dropped or invalidated one adds a GET. Loading and disposal need the event loop, so
 * the tests wait for results and let the loop turn before checking what remains.
 */
#include "core/errors.h"
#include "features/commande_table/menu_providers.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

using testenv::await;

// The digital menu's providers over the fake backend: one member per space,
// kept or dropped when unwatched, failed loads retried unless the answer's
// shape is wrong.
class TstMenuProviders : public QObject {
    Q_OBJECT
    testenv::AppFixture f;

    // Carries just the two fields the queries filter on, plus an id.
    static QJsonObject order(const QString& id, const QString& espace, const QString& statut) {
        return {{"id", id}, {"espaceId", espace}, {"statut", statut}};
    }

    // Runs the event loop until nothing is pending (disposals happen when it turns).
    static void settle() {
        // Several turns are made because work run in one turn can post more for the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    // Qt Test runs this before each test function and each data row, so every row counts its
    // requests from zero.
    void init() {
        f.start();
        // The mix gives each filter its own size: e1 has one order, e2 has two, and EN_ATTENTE
        // matches two (c1 and c3) across both spaces.
        f.backend().setCollection(
            "/event/menu/commandes",
            {order("c1", "e1", "EN_ATTENTE"), order("c2", "e2", "SERVIE"), order("c3", "e2", "EN_ATTENTE")});
    }
    void cleanup() { f.stop(); }

    void ordersFamilyHasOneMemberPerSpace() {
        const QList<QJsonObject> e1 = await(providers().readFuture(menuCommandesProvider("e1")));
        const QList<QJsonObject> e2 = await(providers().readFuture(menuCommandesProvider("e2")));
        QCOMPARE(e1.size(), 1);
        QCOMPARE(e2.size(), 2);
        QCOMPARE(f.backend().count("/event/menu/commandes", "GET"), 2);
        // The first read was awaited before the second began, so request 0 belongs to e1.
        QCOMPARE(f.backend().requests()[0].query, (QMap<QString, QString>{{"espaceId", "e1"}}));

        // Kept: read again later, unwatched, without a request; one member invalidated alone.
        settle();
        await(providers().readFuture(menuCommandesProvider("e1")));
        QCOMPARE(f.backend().count("/event/menu/commandes", "GET"), 2);
        // Only e2 is marked stale: the e1 read below is still served from its kept value, and the
        // e2 read sends the third GET, which is why the last query must name e2.
        providers().invalidate(menuCommandesProvider("e2"));
        await(providers().readFuture(menuCommandesProvider("e1")));
        await(providers().readFuture(menuCommandesProvider("e2")));
        QCOMPARE(f.backend().count("/event/menu/commandes", "GET"), 3);
        QCOMPARE(f.backend().lastRequest().query.value("espaceId"), "e2");
    }

    void pendingOrdersAskForEveryWaitingOrderAndAreDroppedUnwatched() {
        // This object stands for the watching screen; its lifetime bounds the subscription, so
        // deleting it is what leaves the provider unwatched.
        auto* screen = new QObject;
        QList<int> counts;
        providers().listen(menuCommandesEnAttenteProvider, screen,
                           [&counts](const AsyncValue<QList<QJsonObject>>& v) {
                               if (!v.isLoading())
                                   counts << int(v.value().size());
                           });
        // The whole list is compared, so a second delivery would fail as well as a wrong size. No
        // espaceId is sent, hence the two waiting orders of different spaces.
        QTRY_COMPARE(counts, QList<int>{2});
        QCOMPARE(f.backend().lastRequest().query, (QMap<QString, QString>{{"statut", "EN_ATTENTE"}}));
        delete screen;
        settle();
        QVERIFY(!providers().exists(menuCommandesEnAttenteProvider));
        // Reading after the drop has to build the value anew, which brings the GET count to 2.
        await(providers().readFuture(menuCommandesEnAttenteProvider));
        QCOMPARE(f.backend().count("/event/menu/commandes", "GET"), 2);
    }

    void keptAndDroppedFamilies_data() {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("path");
        QTest::newRow("products kept") << false << "/event/menu/produits";
        QTest::newRow("day stats kept") << false << "/event/menu/stats/tables";
        QTest::newRow("analytics dropped") << true << "/event/menu/analytics";
    }
    void keptAndDroppedFamilies() {
        QFETCH(bool, dropped);
        QFETCH(QString, path);
        // Products are answered with a list and the other paths with an object, because an answer
        // of the wrong shape would end in an error instead of a loaded value.
        f.backend().route("GET", "/event/menu/*", [](const FakeRequest& r) {
            return r.apiPath == "/event/menu/produits" ? FakeResponse::json(QJsonArray{})
                                                       : FakeResponse::json(QJsonObject{{"ok", true}});
        });
        auto* screen = new QObject;
        bool loaded = false;
        // Generic because the providers' value types may differ; once true, the flag stays true
        // even if a later state is loading.
        const auto seen = [&loaded](const auto& v) { loaded = loaded || !v.isLoading(); };
        if (path.endsWith("produits"))
            providers().listen(menuProduitsProvider("e1"), screen, seen);
        else if (path.endsWith("tables"))
            providers().listen(menuStatsJourProvider("e1"), screen, seen);
        else
            providers().listen(menuAnalyticsProvider(menu_providers::analyticsKey("e1", 7)), screen, seen);
        QTRY_VERIFY(loaded);
        delete screen;
        settle();
        // The second read must name the same member as the listen above, including the same
        // analytics key, or it would load another member and add a request even for a kept family.
        if (path.endsWith("produits"))
            await(providers().readFuture(menuProduitsProvider("e1")));
        else if (path.endsWith("tables"))
            await(providers().readFuture(menuStatsJourProvider("e1")));
        else
            await(providers().readFuture(menuAnalyticsProvider(menu_providers::analyticsKey("e1", 7))));
        // The listen accounts for one GET; the later read adds another only if the value was
        // dropped in between.
        QCOMPARE(f.backend().count(path, "GET"), dropped ? 2 : 1);
    }

    void analyticsKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("espaceId");
        QTest::addColumn<QString>("days");
        QTest::newRow("seven days") << "e1|7"
                                    << "e1"
                                    << "7";
        // Days that don't parse as a whole number fall back to 30, so "7.5" below gives 30 and not
        // 7.
        QTest::newRow("empty days") << "e1|"
                                    << "e1"
                                    << "30";
        QTest::newRow("not a number") << "e1|sept"
                                      << "e1"
                                      << "30";
        QTest::newRow("fraction") << "e1|7.5"
                                  << "e1"
                                  << "30";
        // An empty space is still sent, as an empty espaceId, and doesn't disturb the days after
        // the bar.
        QTest::newRow("empty space") << "|14"
                                     << ""
                                     << "14";
    }
    // Checks the key's parsing through the query it produces: "e1|7" must arrive as espaceId "e1"
    // and days "7".
    void analyticsKeys() {
        QFETCH(QString, key);
        QFETCH(QString, espaceId);
        QFETCH(QString, days);
        f.backend().route("GET", "/event/menu/analytics",
                          [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        await(providers().readFuture(menuAnalyticsProvider(key)));
        QCOMPARE(f.backend().lastRequest().query,
                 (QMap<QString, QString>{{"espaceId", espaceId}, {"days", days}}));
    }

    // A refusal is loaded again by the container; a wrong shape or a key
    // without "|" is not (nor sent, for the key).
    void failedLoadsRetriedUnlessMisshapen_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        // The first GET gets the 500 and the fired retry gets the collection, making 2.
        QTest::newRow("server error retried") << "500" << 2;
        QTest::newRow("object for a list not retried") << "shape" << 1;
        QTest::newRow("analytics key without bar") << "key" << 0;
    }
    void failedLoadsRetriedUnlessMisshapen() {
        QFETCH(QString, failure);
        QFETCH(int, requests);
        f.backend().setCollection("/event/menu/tables", {QJsonObject{{"id", "t1"}, {"espaceId", "e1"}}});
        // The failure is used up by one request, so the retry reaches the collection set above.
        // The route in the other branch answers with an object every time; the "key" row never
        // gets as far as using it.
        if (failure == "500")
            f.backend().failNext(500, "/event/menu/tables");
        else
            f.backend().route("GET", "/event/menu/tables",
                              [](const FakeRequest&) { return FakeResponse::json(QJsonObject{}); });
        // The retries asked for, fired by the test rather than after their delay.
        std::vector<std::function<void()>> retries;
        // Must be installed before listening, so that the first failure already hands its retry to
        // this list.
        providers().setRetryTimer([&retries](std::chrono::milliseconds, std::function<void()> fire) {
            retries.push_back(std::move(fire));
        });
        auto* screen = new QObject;
        // Keeps the last error seen, so a later successful load doesn't erase the evidence.
        std::optional<QString> error;
        const auto seen = [&error](const auto& v) {
            if (v.hasError())
                error = v.errorMessage();
        };
        // A key without a bar fails without any request, so the error may exist as soon as
        // listening starts; fireImmediately delivers the current state too.
        if (failure == "key")
            providers().listen(menuAnalyticsProvider("e1"), screen, seen, {.fireImmediately = true});
        else
            providers().listen(menuTablesProvider("e1"), screen, seen, {.fireImmediately = true});
        QTRY_VERIFY(error.has_value());
        QCOMPARE(int(retries.size()), requests > 1 ? 1 : 0);
        // The list is emptied before firing, so a retry requested meanwhile lands in a fresh list
        // instead of changing the one being walked, and the emptiness check below sees only new
        // ones.
        for (const std::function<void()>& fire : std::exchange(retries, {}))
            fire();
        // The prefix takes in both tables and analytics, so the "key" row's 0 covers either path.
        QTRY_COMPARE(f.backend().count("/event/menu/"), requests);
        // The retry's answer is handled once the value is loaded: no retry is left.
        if (requests > 1)
            QTRY_VERIFY(providers().read(menuTablesProvider("e1")).hasValue());
        QVERIFY(retries.empty());
        // The wait above ends as soon as the count matches, at once for 0 or 1; counting again
        // here catches a request sent afterwards.
        QCOMPARE(f.backend().count("/event/menu/"), requests);
        delete screen;
    }
};

// Runs without a GUI, on a QCoreApplication that supplies the event loop. The .moc include must
// follow the class, because its Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TstMenuProviders)
#include "tst_menu_providers.moc"
