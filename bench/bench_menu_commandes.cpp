// The table orders screen and the kitchen display against a bare Qt list
// showing the same texts: time from the backend's answer with 5,000 orders of a
// space to the first frame that shows them, and peak memory up to that frame.
//
// The fake backend runs in this process and answers GET /event/menu/commandes
// with the same bytes to both; each list runs in a process of its own (this
// program again, with --child). The answer's moment is taken when the backend
// hands the answer to its socket, the frame's when the list's first paint with
// rows is done (both on the monotonic clock).
// Usage: bench_menu_commandes [runs, default 5]
#include "features/commande_table/presentation/kds_screen.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "first_frame.h"
#include "support/fake_backend.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Which screen the child shows: set by the measuring process, inherited.
constexpr char kScreenVariable[] = "TAVIK_BENCH_SCREEN";

int runApp(const QUrl& base) {
    if (qgetenv(kScreenVariable) == "kds")
        return first_frame::runScreen(
            base, [] { return new KdsScreen(QStringLiteral("esp-1"), QStringLiteral("Maquis Lagune")); },
            [](QWidget* screen) { return screen->findChild<ListView*>(); });
    return first_frame::runListScreen<MenuCommandesScreen>(base, QStringLiteral("esp-1"));
}

// The yardstick: a bare list holding, for each order, the texts its card shows.
int runBare(const QUrl& base) {
    return first_frame::runBareList(base, QStringLiteral("/event/menu/commandes"), [](const QJsonObject& o) {
        QStringList lines;
        for (const QJsonValue& l : o.value("lignes").toArray())
            lines << QString::number(l.toObject().value("quantite").toInt()) + QStringLiteral("× ") +
                         l.toObject().value("nomProduit").toString();
        return QStringList{o.value("reference").toString(), o.value("statut").toString(),
                           lines.join(QStringLiteral(" · ")), o.value("clientNom").toString(),
                           QString::number(o.value("total").toDouble(), 'f', 0) + QStringLiteral(" FCFA")}
            .join(QStringLiteral(" · "));
    });
}

QByteArray orders(int rows) {
    static const char* statuts[] = {"EN_ATTENTE", "EN_PREPARATION", "PRETE", "SERVIE", "ANNULEE"};
    static const char* modes[] = {"SUR_PLACE", "A_EMPORTER", "LIVRAISON"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return first_frame::answer(rows, [&](int i) {
        QJsonArray lignes;
        for (int l = 0; l < 1 + i % 4; ++l)
            lignes.append(QJsonObject{{"nomProduit", QStringLiteral("Poulet braisé %1").arg(l)},
                                      {"quantite", 1 + l},
                                      {"prixUnitaire", 2500 + l * 500}});
        QJsonObject order{{"id", QStringLiteral("cmd-%1").arg(i)},
                          {"reference", QStringLiteral("CMD-%1").arg(10000 + i)},
                          {"statut", statuts[i % 5]},
                          {"modeRetrait", modes[i % 3]},
                          {"clientNom", QStringLiteral("Client %1").arg(i)},
                          {"total", 5000 + (i % 40) * 1500},
                          {"lignes", lignes},
                          {"createdAt", now.addSecs(-60 * i).toString(Qt::ISODateWithMs)}};
        if (i % 3 == 0)
            order.insert("tableNumero", 1 + i % 30);
        return order;
    });
}

int runBench(int runs) {
    first_frame::ServedList served("/event/menu/commandes", orders(5000));
    served.backend.route("GET", "/event/menu/stats/tables", [](const FakeRequest&) {
        return FakeResponse::json(QJsonObject{{"commandes", 5000}, {"chiffreAffaires", 42000000}});
    });
    first_frame::printHeading("orders screen and kitchen display", runs);
    const QString size = QStringLiteral(" (%1 MB of JSON)").arg(served.body.size() / 1e6, 0, 'f', 1);
    qputenv(kScreenVariable, "commandes");
    bool measured = served.compare(QStringLiteral("5,000 orders") + size, "orders screen", runs);
    // The display keeps the 2,000 waiting and preparing ones.
    qputenv(kScreenVariable, "kds");
    measured = measured &&
               served.compare(QStringLiteral("5,000 orders, 2,000 to cook") + size, "kitchen display", runs);
    return first_frame::finish(measured, "at most 1.5 times the bare list");
}

} // namespace

int main(int argc, char** argv) {
    return first_frame::main(argc, argv, runApp, runBare, runBench);
}
