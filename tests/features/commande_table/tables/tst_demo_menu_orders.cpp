#include "core/api/api_client.h"
#include "demo_menu.h"
#include "demo_menu_tables.h"
#include "features/commande_table/menu_api.h"
#include "support/app_fixture.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

// The demo backend's table orders, seeded and generated, sit at tables of their space, so that a
// waiter's scan of the table finds them.
class TstDemoMenuOrders : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    std::unique_ptr<QObject> owner;

    // The space's table that holds `tableId`, or an empty object.
    QJsonObject tableOf(const QString& espace, const QJsonValue& tableId) {
        for (const QJsonValue& t : f.backend().collection(fake_menu_tables::kTables))
            if (t["espaceId"].toString() == espace && t["id"] == tableId && !tableId.isUndefined())
                return t.toObject();
        return {};
    }
    // The ids of the orders a scan of the table `token` answers.
    QStringList scannedOrders(const QString& token) {
        MenuApi api(apiClient());
        QStringList ids;
        for (const QJsonValue& o : await(api.scan(token)).value("commandes").toArray())
            ids << o["id"].toString();
        return ids;
    }

private slots:
    void init() {
        f.start();
        owner = std::make_unique<QObject>();
        seedMenu(f.backend(), owner.get());
        seedMenuTables(f.backend());
    }
    void cleanup() {
        owner.reset();
        f.stop();
    }

    void seededTableOrdersSitAtTablesOfTheirSpace() {
        int seated = 0;
        for (const QJsonValue& o : f.backend().collection(FakeMenu::kOrders)) {
            if (!o["table"].isObject())
                continue;
            const QJsonObject table = tableOf(o["espaceId"].toString(), o["table"]["id"]);
            QVERIFY2(!table.isEmpty(), qPrintable(o["id"].toString()));
            QCOMPARE(o["table"]["numero"], table.value("numero"));
            ++seated;
        }
        QVERIFY(seated > 0);
    }

    // Every 45 s the demo adds a waiting order; a table order among them shows at its table's scan.
    void generatedTableOrderShowsAtItsTable_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("token");
        QTest::newRow("Salle Akwaba, table 7") << 102 << QStringLiteral("esp-1-t7");
        QTest::newRow("Rooftop Lagune, a number beyond its four tables") << 111 << QStringLiteral("esp-2-t4");
    }
    void generatedTableOrderShowsAtItsTable() {
        QFETCH(int, n);
        QFETCH(QString, token);
        const QJsonObject order = addWaitingOrder(f.backend(), n);
        QCOMPARE(order.value("modeRetrait").toString(), QStringLiteral("SUR_PLACE"));
        QCOMPARE(order.value("statut").toString(), QStringLiteral("EN_ATTENTE"));
        const QJsonObject table = tableOf(order.value("espaceId").toString(), order["table"]["id"]);
        QCOMPARE(table.value("token").toString(), token);
        QVERIFY(scannedOrders(token).contains(order.value("id").toString()));
    }

    void generatedOrderAwayFromTablesHasNoTable() {
        const QJsonObject order = addWaitingOrder(f.backend(), 100);
        QCOMPARE(order.value("modeRetrait").toString(), QStringLiteral("A_EMPORTER"));
        QVERIFY(!order.contains("table"));
    }
};

QTEST_MAIN(TstDemoMenuOrders)
#include "tst_demo_menu_orders.moc"
