/*
 * Generates orders from the catalogue's own products, stores them, and starts a timer that keeps
 * adding waiting ones. An order's number decides nearly everything about it through remainders:
 * space, mode, dishes, quantities, customer and table, so the same number gives the same content
 * except for its time.
 */
#include "demo_menu.h"

#include "demo_menu_catalogue.h"
#include "demo_menu_tables.h"

#include "support/fake_backend.h"
#include "support/fake_menu.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

namespace {

// What a customer can order in `espace`: its products on sale and available, as the menu shows them.
QList<QJsonObject> dishesOf(const QString& espace) {
    // An empty base is enough, as image addresses aren't used here. A missing type counts as a
    // sale and a missing availability as available, so "Riz gras" is kept, while "Salade avocat"
    // (unavailable) and the rental chairs are left out.
    QList<QJsonObject> dishes;
    for (const QJsonValue& value : demoMenuProducts(QString())) {
        const QJsonObject p = value.toObject();
        if (p["espaceId"].toString() == espace && p["typeArticle"].toString("VENTE") == "VENTE" &&
            p["disponible"].toBool(true))
            dishes << p;
    }
    return dishes;
}

bool offersChoice(const QJsonObject& dish, const QString& choice) {
    for (const QJsonValue& group : dish["options"].toArray())
        for (const QJsonValue& c : group["choix"].toArray())
            if (c["nom"].toString() == choice)
                return true;
    return false;
}

// A line at the menu's price (each dish's first choices add nothing to it).
QJsonObject line(const QString& espace, int i, int quantite) {
    const QList<QJsonObject> dishes = dishesOf(espace);
    const QJsonObject dish = dishes[i % dishes.size()];
    QJsonObject l{{"quantite", quantite}, {"nomProduit", dish["nom"]}, {"prixUnitaire", dish["prix"]}};
    // The option costs nothing, so the unit price still holds; it is written only on a dish that
    // offers it.
    if (i % 3 == 0 && offersChoice(dish, "Piment à part"))
        l["optionsTexte"] = "Piment à part";
    if (i % 5 == 0)
        l["note"] = "Bien cuit";
    return l;
}

QJsonObject order(int n, const QString& espace, const QString& statut, const QString& mode, int minutesAgo) {
    QJsonArray lignes;
    double total = 0;
    // One to three lines. Order 5 in esp-2 has three: 3 brochettes at 3000, 1 bissap at 1000 and 2
    // brochettes at 3000, for 16000.
    for (int k = 0; k <= n % 3; ++k) {
        const QJsonObject l = line(espace, n + k, 1 + (n + k) % 3);
        total += l["prixUnitaire"].toDouble() * l["quantite"].toDouble();
        lignes.append(l);
    }
    QJsonObject o{{"id", QString("cmd-%1").arg(n)},
                  {"espaceId", espace},
                  {"reference", QString("CMD-%1").arg(1000 + n)},
                  {"statut", statut},
                  {"modeRetrait", mode},
                  {"lignes", lignes},
                  {"createdAt", QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(Qt::ISODate)},
                  {"clientNom", QStringList{"Awa", "Koffi", "Mariam", "Yao"}[n % 4]}};
    if (mode == "SUR_PLACE")
        o["table"] = QJsonObject{{"numero", 1 + n % 8}};
    // The delivery fee goes into the total as well as its own field, so order 5 ends at 17000.
    if (mode == "LIVRAISON") {
        o["adresseLivraison"] = "Riviera 3, villa 12";
        o["zoneLivraison"] = "Cocody";
        o["clientTel"] = "0707070707";
        o["fraisLivraison"] = 1000;
        total += 1000;
        o["livreurToken"] = QString("liv-%1").arg(n);
        o["suiviToken"] = QString("suivi-%1").arg(n);
    }
    if (statut == "PAYEE")
        o["payee"] = true;
    o["total"] = total;
    return o;
}

} // namespace

void seedMenu(FakeBackend& backend, QObject* owner) {
    new FakeMenu(backend); // lives as long as the demo
    QJsonArray orders;
    const QStringList statuts{"EN_ATTENTE", "EN_PREPARATION", "SERVIE", "PAYEE", "ANNULEE"};
    const QStringList modes{"SUR_PLACE", "A_EMPORTER", "LIVRAISON"};
    // Even numbers go to esp-1 and odd ones to esp-2. Five statuses and three modes share no
    // factor, so the first 15 orders already cover each pair of them. Ages run from 2 to 71
    // minutes.
    for (int n = 0; n < 24; ++n)
        orders.append(order(n, n % 2 ? "esp-2" : "esp-1", statuts[n % statuts.size()],
                            modes[n % modes.size()], 2 + n * 3));
    // Number 90 stays clear of the 0 to 23 above and of the live orders, which start at 100, so
    // ids don't collide.
    QJsonObject rental = order(90, "esp-1", "SERVIE", "A_EMPORTER", 300);
    rental["estLocation"] = true;
    // Kept apart from the order's total, which doesn't include it.
    rental["cautionTotal"] = 25000;
    rental["dateEvenement"] = QDateTime::currentDateTime().addDays(3).toString(Qt::ISODate);
    orders.append(rental);
    backend.setCollection(FakeMenu::kOrders, orders);
    // The products the orders were taken from (the catalogue's seed adds their photos).
    backend.setCollection("/event/menu/produits",
                          demoMenuProducts(backend.origin().toString() + "/demo/menu/"));

    auto* timer = new QTimer(owner);
    // Shared because the lambda can't modify its own captures; through the pointer each tick takes
    // the next number.
    auto counter = std::make_shared<int>(100);
    // The timer and the connection both end with `owner`. The backend is held by reference, so it
    // must live at least as long.
    QObject::connect(timer, &QTimer::timeout, owner,
                     [&backend, counter] { addWaitingOrder(backend, (*counter)++); });
    timer->start(45000);
}

QJsonObject addWaitingOrder(FakeBackend& backend, int n) {
    // `n` must not be negative, since it indexes the modes. Order 101, for instance, is a delivery
    // in esp-2.
    const QJsonObject placed = order(n, n % 2 ? "esp-2" : "esp-1", "EN_ATTENTE",
                                     QStringList{"SUR_PLACE", "A_EMPORTER", "LIVRAISON"}[n % 3], 0);
    return backend.add(FakeMenu::kOrders, seatAtTable(backend, placed));
}
