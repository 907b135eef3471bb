#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// "Encaisser tout" on a table whose answer was lost, then the waiter's scan of
// the table, which shows its orders, then "Encaisser tout" again.
class TstTableClosedAgainAfterScan : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;

    FakeBackend& backend() { return *api.backend; }
    void setOrders(const QJsonArray& orders) { backend().setCollection(FakeMenu::kOrders, orders); }
    static QJsonObject order(const char* id, int total) {
        return {{"id", id},
                {"table", QJsonObject{{"id", "t3"}}},
                {"statut", "SERVIE"},
                {"payee", false},
                {"total", total}};
    }
    bool paid(qsizetype i) { return backend().collection(FakeMenu::kOrders)[i].toObject()["payee"].toBool(); }

private slots:
    void init() {
        QVERIFY(api.start());
        fake_menu_tables::install(backend());
        fake_menu_tables::addTable(backend(), "esp-1", 3, "tok3", QJsonObject{{"id", "t3"}});
        setOrders({order("c1", 12000)});
    }
    void cleanup() { api.stop(); }

    // Schedule: "Encaisser tout" on t3 lands (c1 paid), its answer is lost;
    // new guests order c2 (30 000 FCFA) from their phones; the waiter scans
    // the table: the scan answers t3 with c1 paid and c2 open, 30 000 due;
    // the waiter takes the 30 000 and taps "Encaisser tout" again.
    // Expected: the scan showed where the table stands, so the second closing
    // is a new action: c2 is marked paid. Found: the scan no longer settles the
    // closing's kept key (its read is given without the answer, and a record's
    // own detail is now recognised only by the answer's "id"): the second
    // closing goes under the first one's key, the backend answers the first
    // closing again, the waiter is told it is done and c2 stays unpaid.
    void aClosingAfterTheScanPaysTheNewOrders() {
        MenuApi menu(apiClient());
        backend().loseAnswerNext(u"/cloturer"_s);
        QVERIFY_THROWS_EXCEPTION(UncertainWrite, testenv::await(menu.cloturerTable(u"t3"_s)));
        QVERIFY(paid(0));

        setOrders({backend().collection(FakeMenu::kOrders)[0].toObject(), order("c2", 30000)});
        const QJsonObject scanned = testenv::await(menu.scan(u"tok3"_s));
        QCOMPARE(scanned.value("table").toObject().value("id").toString(), u"t3"_s);
        QCOMPARE(scanned.value("totalARegler").toInt(), 30000);

        testenv::await(menu.cloturerTable(u"t3"_s));
        QVERIFY2(paid(1), "c2 is still unpaid after the waiter was told the table was closed");
        const QList<FakeRequest> closings = backend().requestsTo(u"/cloturer"_s, "PATCH");
        QCOMPARE(closings.size(), 2);
        QVERIFY(closings[0].header("Idempotency-Key") != closings[1].header("Idempotency-Key"));
    }
};

QTEST_MAIN(TstTableClosedAgainAfterScan)
#include "tst_table_closed_again_after_scan.moc"
