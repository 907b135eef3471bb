// The finance screen against a bare Qt list showing the same texts: time from
// the backend's answer with a month of 5,000 transactions to the first frame
// that shows them, and peak memory up to that frame.
//
// The fake backend runs in this process and answers GET
// /event/finance/transactions with the same bytes to both (the screen's month
// totals and year figures are small objects, answered at once); each list runs
// in a process of its own (this program again, with --child). The answer's
// moment is taken when the backend hands the answer to its socket, the frame's
// when the list's first paint with rows is done (both on the monotonic clock).
// Usage: bench_finance_list [runs, default 5]
#include "features/finance/screens/finance_screen.h"
#include "first_frame.h"
#include "support/fake_backend.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonObject>

namespace {

// The application's screen.
int runApp(const QUrl& base) {
    return first_frame::runListScreen<FinanceScreen>(base);
}

// The yardstick: a bare list holding, for each transaction, the texts its row
// shows, read from the same answer.
int runBare(const QUrl& base) {
    return first_frame::runBareList(
        base, QStringLiteral("/event/finance/transactions"), [](const QJsonObject& t) {
            return QStringList{
                t.value("datePaiement").toString().left(10), t.value("libelle").toString(),
                t.value("categorie").toString() + QStringLiteral(" · ") + t.value("modePaiement").toString(),
                QString::number(t.value("montant").toDouble(), 'f', 0) + QStringLiteral(" FCFA")}
                .join(QStringLiteral(" · "));
        });
}

QByteArray month(int rows) {
    static const char* categories[] = {"acompte", "solde", "vente_pos", "reservation", "depense", "salaire"};
    static const char* modes[] = {"wave", "orange_money", "mtn", "especes", "virement"};
    const QDate today = QDate::currentDate();
    return first_frame::answer(rows, [&](int i) {
        // Newest first, spread over the month's days up to today.
        const QDateTime when(QDate(today.year(), today.month(), 1 + (rows - 1 - i) * today.day() / rows),
                             QTime(8 + i % 12, i % 60), Qt::UTC);
        return QJsonObject{{"id", QStringLiteral("tx-%1").arg(i)},
                           {"type", i % 3 ? "ENTREE" : "SORTIE"},
                           {"libelle", QStringLiteral("Vente caisse bar n° %1").arg(i)},
                           {"categorie", categories[i % 6]},
                           {"montant", 1000 + (i % 97) * 2500},
                           {"modePaiement", modes[i % 5]},
                           {"datePaiement", when.toString(Qt::ISODateWithMs)},
                           {"createdAt", when.toString(Qt::ISODateWithMs)}};
    });
}

int runBench(int runs) {
    first_frame::ServedList served("/event/finance/transactions", month(5000));
    served.backend.route("GET", "/event/finance/summary", [](const FakeRequest&) {
        return FakeResponse::json(QJsonObject{{"entrees", 1250000}, {"sorties", 480000}, {"net", 770000}});
    });
    first_frame::printHeading("finance screen", runs);
    const QString name = QStringLiteral("a month of 5,000 transactions (%1 MB of JSON)")
                             .arg(served.body.size() / 1e6, 0, 'f', 1);
    return first_frame::finish(served.compare(name, "finance screen", runs),
                               "at most 1.5 times the bare list");
}

} // namespace

int main(int argc, char** argv) {
    return first_frame::main(argc, argv, runApp, runBare, runBench);
}
