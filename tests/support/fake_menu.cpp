/*
 * Adds order changes and a daily recap to the backend's order collection. The PATCH routes differ
 * only in the small Change function they pass to changeOrder(), which finds the order, applies it
 * and stores the result. The recap keeps no totals of its own: it recomputes them from the
 * collection at each request, so it reflects every change already stored.
 */
#include "support/fake_menu.h"

#include "support/fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <functional>

namespace {

using Change = std::function<void(QJsonObject& order, const QJsonObject& body)>;

// JSON arrays and objects are copies, so the changed order goes back into the array and the array
// into the backend; without both steps the change would be lost. Ids are compared as text, so a
// numeric 12 matches "12" from the path.
FakeResponse changeOrder(FakeBackend& backend, const QString& id, const QJsonObject& body,
                         const Change& change) {
    QJsonArray orders = backend.collection(FakeMenu::kOrders);
    for (qsizetype i = 0; i < orders.size(); ++i) {
        QJsonObject order = orders[i].toObject();
        if (order.value("id").toVariant().toString() != id)
            continue;
        change(order, body);
        orders[i] = order;
        backend.setCollection(FakeMenu::kOrders, orders);
        return FakeResponse::json(order);
    }
    return FakeResponse::error(404, "Commande introuvable");
}

} // namespace

FakeMenu::FakeMenu(FakeBackend& backend) {
    FakeBackend* b = &backend;
    // `change` is captured by value because the route runs long after this constructor has
    // returned.
    const auto on = [b](const QString& action, Change change) {
        b->route("PATCH", kOrders + "/:id/" + action, [b, change](const FakeRequest& r) {
            return changeOrder(*b, r.params.value("id"), r.jsonObject(), change);
        });
    };
    on("statut", [](QJsonObject& o, const QJsonObject& body) { o["statut"] = body.value("statut"); });
    on("payer", [](QJsonObject& o, const QJsonObject&) {
        o["payee"] = true;
        o["statut"] = "PAYEE";
    });
    // Every field of the body is copied onto the order, but "statut" goes to "statutLivraison" so
    // that the order's own status is kept.
    on("livraison", [](QJsonObject& o, const QJsonObject& body) {
        for (auto it = body.begin(); it != body.end(); ++it)
            o[it.key() == "statut" ? QStringLiteral("statutLivraison") : it.key()] = it.value();
    });
    on("location",
       [](QJsonObject& o, const QJsonObject& body) { o["statutLocation"] = body.value("statut"); });

    backend.route("GET", "/event/menu/stats/tables", [b](const FakeRequest& r) {
        const QString espaceId = r.query.value("espaceId");
        const QDate today = QDate::currentDate();
        int count = 0;
        double paid = 0, due = 0;
        QMap<QString, QJsonObject> tables;
        for (const QJsonValue& value : b->collection(kOrders)) {
            const QJsonObject o = value.toObject();
            // An unreadable date never equals today, so such an order is left out. The conversion
            // to local time matches currentDate(), which is local too.
            const QDateTime created = QDateTime::fromString(o.value("createdAt").toString(), Qt::ISODate);
            if (o.value("espaceId").toString() != espaceId || created.toLocalTime().date() != today ||
                o.value("statut").toString() == "ANNULEE")
                continue;
            ++count;
            const double total = o.value("total").toDouble();
            const bool payee = o.value("payee").toBool();
            (payee ? paid : due) += total;
            // Orders without a table are already in the overall figures but get no row, so the
            // rows can add up to less.
            if (!o.value("table").isObject())
                continue;
            const QString numero = o.value("table").toObject().value("numero").toVariant().toString();
            QJsonObject t = tables.value(numero, QJsonObject{{"numero", numero}});
            t["nbCommandes"] = t.value("nbCommandes").toInt() + 1;
            // Counts orders that carry a name, not distinct people: two orders under one name add
            // 2.
            t["nbClients"] = t.value("nbClients").toInt() + (o.contains("clientNom") ? 1 : 0);
            t["totalEncaisse"] = t.value("totalEncaisse").toDouble() + (payee ? total : 0);
            tables.insert(numero, t);
        }
        QJsonArray rows;
        // The map sorts its keys as text, so table "10" comes before "2".
        for (const QJsonObject& t : tables)
            rows.append(t);
        return FakeResponse::json(QJsonObject{
            {"nbCommandes", count}, {"totalEncaisse", paid}, {"resteARegler", due}, {"tables", rows}});
    });
}
