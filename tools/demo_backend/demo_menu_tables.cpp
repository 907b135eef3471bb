/*
 * Creates numbered tables for each demo space, then rewrites the stored orders so that their table
 * data points to those tables. Orders must already be in the backend when seedMenuTables runs,
 * since later ones are not touched; seatAtTable can be called for them separately.
 */
#include "demo_menu_tables.h"

#include "support/fake_backend.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"

#include <QJsonArray>
#include <algorithm>

void seedMenuTables(FakeBackend& backend) {
    fake_menu_tables::install(backend);
    const QList<QPair<QString, int>> spaces{{"esp-1", 8}, {"esp-2", 4}};
    QMap<QString, QJsonObject> byNumber; // "<space>|<numero>" -> table
    for (const auto& [espace, count] : spaces) {
        for (int n = 1; n <= count; ++n) {
            const QString token = QString("%1-t%2").arg(espace).arg(n);
            QJsonObject extra;
            if (espace == "esp-1" && n == 3)
                extra["statut"] = "ADDITION";
            byNumber.insert(espace + "|" + QString::number(n),
                            fake_menu_tables::addTable(backend, espace, n, token, extra));
        }
    }
    // The table orders already placed belong to these tables, so a scan finds them.
    QJsonArray orders = backend.collection(FakeMenu::kOrders);
    for (qsizetype i = 0; i < orders.size(); ++i)
        orders[i] = seatAtTable(backend, orders[i].toObject());
    // The loop changed a local copy of the orders, so it has to be stored back.
    backend.setCollection(FakeMenu::kOrders, orders);
}

QJsonObject seatAtTable(const FakeBackend& backend, QJsonObject order) {
    QJsonObject table = order.value("table").toObject();
    if (table.isEmpty())
        return order;
    const QString espace = order.value("espaceId").toString();
    QList<QJsonObject> tables;
    for (const QJsonValue& t : backend.collection(fake_menu_tables::kTables))
        if (t.toObject().value("espaceId").toString() == espace)
            tables << t.toObject();
    // Also keeps the modulo below from dividing by zero.
    if (tables.isEmpty())
        return order;
    // The choice below uses numero - 1 as an index, which needs the tables in number order.
    std::sort(tables.begin(), tables.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("numero").toInt() < b.value("numero").toInt();
    });
    // A number the space does not have goes round its tables.
    const int numero = std::max(1, table.value("numero").toInt());
    // In esp-2, with four tables, number 6 gives index 5 % 4 = 1, so table 2; a missing or zero
    // number gives table 1.
    const QJsonObject& chosen = tables[(numero - 1) % tables.size()];
    table["id"] = chosen.value("id");
    table["numero"] = chosen.value("numero");
    order["table"] = table;
    return order;
}
