#include "demo_menu_tables.h"

#include "support/fake_backend.h"
#include "support/fake_menu.h"
#include "support/fake_menu_tables.h"

#include <QJsonArray>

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
    for (qsizetype i = 0; i < orders.size(); ++i) {
        QJsonObject o = orders[i].toObject();
        QJsonObject table = o.value("table").toObject();
        const QString key =
            o.value("espaceId").toString() + "|" + QString::number(table.value("numero").toInt());
        if (table.isEmpty() || !byNumber.contains(key))
            continue;
        table["id"] = byNumber.value(key).value("id");
        o["table"] = table;
        orders[i] = o;
    }
    backend.setCollection(FakeMenu::kOrders, orders);
}
