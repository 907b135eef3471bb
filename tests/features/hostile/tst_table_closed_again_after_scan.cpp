#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// "Encaisser tout" on a table whose answer was lost, then the waiter's scan of
// the table, which shows its orders, then "Encaisser tout" again.
class TstTableClosedAgainAfterScan : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeMenu> orders;

    FakeBackend& backend() { return *api.backend; }
    void setOrders(const QJsonArray& orders) { backend().setCollection(FakeMenu::kOrders, orders); }
    static QJsonObject order(const char* id, int total) {
        return {{"id", id},
                {"table", QJsonObject{{"id", "t3"}}},
                {"statut", "SERVIE"},
                {"payee", false},
                {"total", total}};
    }
    QString statut(qsizetype i) {
        return backend().collection(FakeMenu::kOrders)[i].toObject()["statut"].toString();
    }
    bool paid(qsizetype i) { return backend().collection(FakeMenu::kOrders)[i].toObject()["payee"].toBool(); }

private slots:
    void init() {
        QVERIFY(api.start());
        orders = std::make_unique<FakeMenu>(backend());
        fake_menu_tables::install(backend());
        fake_menu_tables::addTable(backend(), "esp-1", 3, "tok3", QJsonObject{{"id", "t3"}});
        setOrders({order("c1", 12000)});
    }
    void cleanup() {
        orders.reset();
        api.stop();
    }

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

    // Schedule: the waiter sets c1 "SERVIE" from the table's screen, carried
    // out, its answer lost; the kitchen's device sets it back to
    // "EN_PREPARATION"; the waiter's table screen reads the table again (the
    // scan, which lists c1 "EN_PREPARATION"); the waiter sets "SERVIE" again.
    // Expected: the scan showed c1's status, so the second setting is a new
    // action and c1 ends "SERVIE". Found: the scan settles nothing of the
    // orders it lists: the setting goes under the first one's key, the backend
    // answers it again, the waiter is told it is done and c1 stays
    // "EN_PREPARATION".
    void aStatusSetAgainAfterTheScanShowedAnotherIsSet() {
        MenuApi menu(apiClient());
        backend().loseAnswerNext(u"/c1/statut"_s);
        QVERIFY_THROWS_EXCEPTION(UncertainWrite,
                                 testenv::await(menu.setCommandeStatut(u"c1"_s, u"SERVIE"_s)));
        QCOMPARE(statut(0), u"SERVIE"_s);

        QJsonObject back = backend().collection(FakeMenu::kOrders)[0].toObject();
        back["statut"] = "EN_PREPARATION"; // the kitchen's device
        setOrders({back});
        const QJsonObject scanned = testenv::await(menu.scan(u"tok3"_s));
        QCOMPARE(scanned.value("commandes").toArray().first().toObject().value("statut").toString(),
                 u"EN_PREPARATION"_s);

        testenv::await(menu.setCommandeStatut(u"c1"_s, u"SERVIE"_s));
        QCOMPARE(statut(0), u"SERVIE"_s);
    }
};

QTEST_MAIN(TstTableClosedAgainAfterScan)
#include "tst_table_closed_again_after_scan.moc"
