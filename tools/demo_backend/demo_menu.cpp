#include "demo_menu.h"

#include "demo_menu_tables.h"

#include "support/fake_backend.h"
#include "support/fake_menu.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

namespace {

const QStringList kPlats{"Garba",    "Alloco poisson", "Poulet braisé",    "Attiéké poisson",
                         "Kedjenou", "Bissap",         "Jus de gingembre", "Placali sauce graine"};

QJsonObject line(int i, int quantite) {
    QJsonObject l{{"quantite", quantite},
                  {"nomProduit", kPlats[i % kPlats.size()]},
                  {"prixUnitaire", 1500 + 500 * (i % 4)}};
    if (i % 3 == 0)
        l["optionsTexte"] = "Piment à part";
    if (i % 5 == 0)
        l["note"] = "Bien cuit";
    return l;
}

QJsonObject order(int n, const QString& espace, const QString& statut, const QString& mode, int minutesAgo) {
    QJsonArray lignes;
    double total = 0;
    for (int k = 0; k <= n % 3; ++k) {
        const QJsonObject l = line(n + k, 1 + (n + k) % 3);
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
    for (int n = 0; n < 24; ++n)
        orders.append(order(n, n % 2 ? "esp-2" : "esp-1", statuts[n % statuts.size()],
                            modes[n % modes.size()], 2 + n * 3));
    QJsonObject rental = order(90, "esp-1", "SERVIE", "A_EMPORTER", 300);
    rental["estLocation"] = true;
    rental["cautionTotal"] = 25000;
    rental["dateEvenement"] = QDateTime::currentDateTime().addDays(3).toString(Qt::ISODate);
    orders.append(rental);
    backend.setCollection(FakeMenu::kOrders, orders);
    backend.setCollection(
        "/event/menu/produits",
        {QJsonObject{{"id", "p1"}, {"espaceId", "esp-1"}, {"nom", "Garba"}, {"prix", 1500}},
         QJsonObject{{"id", "p2"}, {"espaceId", "esp-1"}, {"nom", "Alloco poisson"}, {"prix", 2500}},
         QJsonObject{{"id", "p3"}, {"espaceId", "esp-2"}, {"nom", "Bissap"}, {"prix", 1000}}});

    auto* timer = new QTimer(owner);
    auto counter = std::make_shared<int>(100);
    QObject::connect(timer, &QTimer::timeout, owner,
                     [&backend, counter] { addWaitingOrder(backend, (*counter)++); });
    timer->start(45000);
}

QJsonObject addWaitingOrder(FakeBackend& backend, int n) {
    const QJsonObject placed = order(n, n % 2 ? "esp-2" : "esp-1", "EN_ATTENTE",
                                     QStringList{"SUR_PLACE", "A_EMPORTER", "LIVRAISON"}[n % 3], 0);
    return backend.add(FakeMenu::kOrders, seatAtTable(backend, placed));
}
