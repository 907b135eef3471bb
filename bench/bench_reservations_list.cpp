// The reservations list against a bare Qt list showing the same texts: time
// from the backend's answer to the first frame that shows the rows, and peak
// memory up to that frame, for 5,000 reservations, for an answer of 10 MB and for
// a few reservations whose names hold millions of characters.
//
// The fake backend runs in this process and answers GET /event/reservations
// with the same bytes to both; each list runs in a process of its own (this
// program again, with --child), so that peak memory is its own. The answer's
// moment is taken when the backend hands the answer to its socket, the frame's
// when the list's first paint with rows is done (both on the monotonic clock).
// Usage: bench_reservations_list [runs, default 5]
#include "features/reservations/screens/reservations_screen.h"
#include "first_frame.h"
#include "support/fake_backend.h"
#include "ui/list/row_canvas.h"

#include <QApplication>
#include <QJsonObject>

namespace {

// The application's list: the reservations screen.
int runApp(const QUrl& base) {
    return first_frame::runListScreen<ReservationsScreen>(base);
}

// The yardstick: a bare list holding, for each reservation, the texts its card
// shows, read from the same answer; each text cut to the first characters a row
// could show, as the card does.
int runBare(const QUrl& base) {
    return first_frame::runBareList(base, QStringLiteral("/event/reservations"), [](const QJsonObject& r) {
        const auto shown = [](const QJsonValue& v) { return v.toString().left(RowCanvas::kShownLength); };
        return QStringList{shown(r.value("nomEvenement")),
                           shown(r.value("client").toObject().value("nom")),
                           r.value("statut").toString(),
                           r.value("dateDebut").toString().left(10),
                           QString::number(r.value("nbInvites").toInt()) + QStringLiteral(" inv."),
                           QString::number(r.value("montantTotal").toDouble(), 'f', 0) +
                               QStringLiteral(" FCFA"),
                           shown(r.value("espace").toObject().value("nom"))}
            .join(QStringLiteral(" · "));
    });
}

// --- The measuring process ------------------------------------------------

QJsonObject reservation(int i) {
    static const char* statuts[] = {"OPTION", "CONFIRME", "TERMINE", "ANNULE"};
    static const char* types[] = {"mariage", "anniversaire", "corporate", "conference", "bapteme", "autre"};
    const QString day = QStringLiteral("2026-%1-%2T18:00:00.000Z")
                            .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    return {{"id", QStringLiteral("res-%1").arg(i)},
            {"reference", QStringLiteral("KRV-2026-%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"statut", statuts[i % 4]},
            {"typeEvenement", types[i % 6]},
            {"nomEvenement", QStringLiteral("Mariage Koné & Traoré n° %1").arg(i)},
            {"dateDebut", day},
            {"dateFin", day},
            {"nbInvites", 50 + i % 400},
            {"montantTotal", 150000 + (i % 97) * 25000},
            {"acompteVerse", 50000},
            {"client", QJsonObject{{"nom", QStringLiteral("Aminata Koné %1").arg(i)},
                                   {"telephone", "+225 07 07 12 34 56"},
                                   {"email", "aminata.kone@example.ci"}}},
            {"espace", QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}, {"commune", "Cocody"}}},
            {"_count", QJsonObject{{"badges", i % 5}}}};
}

QByteArray answer(int rows) {
    return first_frame::answer(rows, reservation);
}

// Reservations whose event, client and space names each hold `length`
// characters of words (accents and an emoji among them), as a hostile or broken
// import leaves them.
QByteArray hugeAnswer(int rows, qsizetype length) {
    const QString text = bench::hugeText(length);
    return first_frame::answer(rows, [&text](int i) {
        QJsonObject r = reservation(i);
        r.insert("nomEvenement", text);
        r.insert("client", QJsonObject{{"nom", text}});
        r.insert("espace", QJsonObject{{"id", "esp-1"}, {"nom", text}});
        return r;
    });
}

// As many reservations as fill `bytes`.
QByteArray answerOfSize(qsizetype bytes, int* rows) {
    const qsizetype one = answer(1).size() - 1;
    *rows = static_cast<int>(bytes / one);
    return answer(*rows);
}

int runBench(int runs) {
    first_frame::ServedList served("/event/reservations");

    int tenMbRows = 0;
    const QByteArray fiveThousand = answer(5000);
    const QByteArray tenMb = answerOfSize(10 * 1000 * 1000, &tenMbRows);
    const QByteArray huge = hugeAnswer(4, 2'000'000);
    struct Case {
        QString name;
        const QByteArray* body;
        int rows;
    };
    const Case cases[] = {{QStringLiteral("5,000 reservations"), &fiveThousand, 5000},
                          {QStringLiteral("10 MB answer"), &tenMb, tenMbRows},
                          {QStringLiteral("names of 2 million characters"), &huge, 4}};

    first_frame::printHeading("reservations list", runs);
    bool measured = true;
    for (const Case& c : cases) {
        served.body = *c.body;
        const QString name = QStringLiteral("%1 (%2 rows, %3 MB of JSON)")
                                 .arg(c.name)
                                 .arg(c.rows)
                                 .arg(c.body->size() / 1e6, 0, 'f', 1);
        measured = measured && served.compare(name, "reservations screen", runs);
    }
    return first_frame::finish(
        measured,
        "at most 1.5 times the bare list for 5,000 reservations and for names of millions of characters; "
        "10 MB within 2 s and 300 MB");
}

} // namespace

int main(int argc, char** argv) {
    return first_frame::main(argc, argv, runApp, runBare, runBench);
}
