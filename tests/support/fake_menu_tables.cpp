/*
 * Serves the tables of the digital menu and ties them to the orders, both kept in the backend's
 * collections. An order belongs to a table through the id inside its "table" object, and open()
 * decides everywhere whether it still has to be paid. The list, the closing of a table and the
 * scan page all rest on these two tests, so they agree on what is owed. install() must run for the
 * routes to exist, while addTable() works on the collection alone.
 */
#include "support/fake_menu_tables.h"

#include "support/fake_backend.h"
#include "support/fake_menu.h"

#include <QJsonArray>
#include <QUuid>

namespace fake_menu_tables {

namespace {

// Reads numbers and strings alike, so an id stored as 12 equals the "12" of a path or query.
QString textOf(const QJsonValue& v) {
    return v.toVariant().toString();
}

bool ofTable(const QJsonObject& order, const QString& tableId) {
    return textOf(order.value("table").toObject().value("id")) == tableId;
}

bool open(const QJsonObject& order) {
    return !order.value("payee").toBool() && order.value("statut").toString() != "ANNULEE";
}

// The table as the list answers it: its open orders counted when it has orders.
QJsonObject withOrders(QJsonObject table, const QJsonArray& orders) {
    const QString id = textOf(table.value("id"));
    bool any = false;
    int active = 0;
    for (const QJsonValue& v : orders) {
        const QJsonObject o = v.toObject();
        if (!ofTable(o, id))
            continue;
        any = true;
        active += open(o) ? 1 : 0;
    }
    if (any) {
        table["commandesActives"] = active;
        if (active > 0 && table.value("statut").toString() != "ADDITION")
            table["statut"] = "OCCUPEE";
    }
    return table;
}

} // namespace

QString menuUrl(const FakeBackend& backend, const QString& token) {
    return backend.origin().toString() + "/menu/" + token;
}

// `extra` is applied last and can replace any default. The link is built from the `token` argument
// and stored, so a token given in `extra` does not change it.
QJsonObject addTable(FakeBackend& backend, const QString& espaceId, int numero, const QString& token,
                     const QJsonObject& extra) {
    QJsonObject t{{"espaceId", espaceId},
                  {"numero", numero},
                  {"token", token},
                  {"statut", "LIBRE"},
                  {"menuUrl", menuUrl(backend, token)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t[it.key()] = it.value();
    return backend.add(kTables, t);
}

void install(FakeBackend& backend) {
    FakeBackend* b = &backend;
    backend.route("GET", kTables, [b](const FakeRequest& r) {
        const QString espace = r.query.value("espaceId");
        const QJsonArray orders = b->collection(FakeMenu::kOrders);
        QJsonArray rows;
        for (const QJsonValue& v : b->collection(kTables))
            if (espace.isEmpty() || textOf(v.toObject().value("espaceId")) == espace)
                rows.append(withOrders(v.toObject(), orders));
        return FakeResponse::json(rows);
    });
    backend.route("POST", kTables, [b](const FakeRequest& r) {
        const QJsonObject body = r.jsonObject();
        const QString espace = body.value("espaceId").toString();
        const int count = body.value("count").toInt();
        // A missing or non-numeric "count" reads as 0 and is refused here too.
        if (espace.isEmpty() || count < 1)
            return FakeResponse::error(400, "Nombre de tables invalide");
        // Numbering continues after the highest number of this space and leaves gaps alone: with
        // tables 1, 2 and 5, a count of 2 creates 6 and 7.
        int highest = 0;
        for (const QJsonValue& v : b->collection(kTables))
            if (textOf(v.toObject().value("espaceId")) == espace)
                highest = std::max(highest, v.toObject().value("numero").toInt());
        QJsonArray created;
        // Each token is the first 12 characters of a UUID: 8 hex digits, a dash and 3 more.
        for (int i = 1; i <= count; ++i)
            created.append(addTable(*b, espace, highest + i,
                                    QUuid::createUuid().toString(QUuid::WithoutBraces).left(12)));
        return FakeResponse::json(created, 201);
    });
    backend.route("PATCH", kTables + "/:id/cloturer", [b](const FakeRequest& r) {
        const QString id = r.params.value("id");
        QJsonArray tables = b->collection(kTables);
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QJsonObject t = tables[i].toObject();
            if (textOf(t.value("id")) != id)
                continue;
            QJsonArray orders = b->collection(FakeMenu::kOrders);
            for (qsizetype k = 0; k < orders.size(); ++k) {
                QJsonObject o = orders[k].toObject();
                // Only open orders are settled; cancelled ones keep their status and stay unpaid.
                if (ofTable(o, id) && open(o)) {
                    o["payee"] = true;
                    o["statut"] = "PAYEE";
                    orders[k] = o;
                }
            }
            b->setCollection(FakeMenu::kOrders, orders);
            // With no open order left, withOrders() no longer turns this into "OCCUPEE", so the
            // list shows the table as free until a new order comes in.
            t["statut"] = "LIBRE";
            tables[i] = t;
            b->setCollection(kTables, tables);
            return FakeResponse::json(t);
        }
        return FakeResponse::error(404, "Table introuvable");
    });
    backend.route("GET", "/event/menu/scan/:token", [b](const FakeRequest& r) {
        const QString token = r.params.value("token");
        for (const QJsonValue& v : b->collection(kTables)) {
            const QJsonObject t = v.toObject();
            if (t.value("token").toString() != token)
                continue;
            const QString id = textOf(t.value("id"));
            QJsonArray commandes;
            double due = 0;
            for (const QJsonValue& o : b->collection(FakeMenu::kOrders)) {
                if (!ofTable(o.toObject(), id))
                    continue;
                // The list holds all the table's orders, but the amount due only the open ones: 20
                // paid, 15 open and 8 cancelled give three orders and 15 to pay.
                commandes.append(o);
                if (open(o.toObject()))
                    due += o.toObject().value("total").toDouble();
            }
            return FakeResponse::json(
                QJsonObject{{"table", QJsonObject{{"id", id}, {"numero", t.value("numero")}}},
                            {"commandes", commandes},
                            {"totalARegler", due}});
        }
        return FakeResponse::error(404, "Table introuvable");
    });
    backend.route("GET", "/event/menu/lien", [b](const FakeRequest& r) {
        const QString espace = r.query.value("espaceId");
        if (espace.isEmpty())
            return FakeResponse::error(400, "espaceId requis");
        // Percent-encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
        return FakeResponse::json(
            QJsonObject{{"url", b->origin().toString() + "/menu/espace/" + QUrl::toPercentEncoding(espace)}});
    });
}

} // namespace fake_menu_tables
