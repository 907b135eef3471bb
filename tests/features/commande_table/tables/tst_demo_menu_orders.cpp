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

    // Orders are taken from their space's menu at its prices, read as the menu and the orders are
    // answered; their totals are the sums of their lines (delivery added).
    void ordersAtTheMenusPrices() {
        const QJsonArray produits = await(apiClient().get(QStringLiteral("/event/menu/produits"))).toArray();
        QVERIFY(!produits.isEmpty());
        QJsonArray orders = f.backend().collection(FakeMenu::kOrders);
        for (int n = 100; n < 106; ++n)
            orders.append(addWaitingOrder(f.backend(), n));
        int lines = 0;
        for (const QJsonValue& o : std::as_const(orders)) {
            double total = o["fraisLivraison"].toDouble(0);
            for (const QJsonValue& l : o["lignes"].toArray()) {
                const auto product = std::find_if(produits.begin(), produits.end(), [&](const QJsonValue& p) {
                    return p["espaceId"] == o["espaceId"] && p["nom"] == l["nomProduit"];
                });
                QVERIFY2(product != produits.end(), qPrintable(l["nomProduit"].toString()));
                QCOMPARE(l["prixUnitaire"].toDouble(), QJsonValue(*product)["prix"].toDouble());
                total += l["prixUnitaire"].toDouble() * l["quantite"].toDouble();
                ++lines;
            }
            QCOMPARE(o["total"].toDouble(), total);
        }
        QVERIFY(lines > 24);
    }

    void generatedOrderAwayFromTablesHasNoTable() {
        const QJsonObject order = addWaitingOrder(f.backend(), 100);
        QCOMPARE(order.value("modeRetrait").toString(), QStringLiteral("A_EMPORTER"));
        QVERIFY(!order.contains("table"));
    }
};

QTEST_MAIN(TstDemoMenuOrders)
#include "tst_demo_menu_orders.moc"
