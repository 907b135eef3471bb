/*
 * Checks how the text typed into a reservation form becomes the JSON body of a creation request,
 * and the date rules that go with it. The tests start from one filled draft and change only the
 * fields they are about. Expected instants are written in UTC, so the time zone is fixed once
 * before the first test runs. The free functions that propose an end date and limit the picker are
 * checked on their own, without a draft.
 */
#include "features/reservations/reservation_draft.h"

#include <QJsonDocument>
#include <QTest>
#include <ctime>

using Draft = std::optional<QDateTime>;
// Lets an optional date be stored in a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(Draft)

namespace {

// The value is wall-clock time in the process's zone, so the instant it stands for depends on the
// TZ set in initTestCase.
QDateTime local(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Fills only the required fields, leaving email, deposit and notes unset. Some texts carry stray
// spaces so that trimming shows in the request.
ReservationDraft filled() {
    ReservationDraft d;
    d.espaceId = QStringLiteral("esp-1");
    d.clientNom = QStringLiteral("  Awa Koné ");
    d.clientTelephone = QStringLiteral("0707070707 ");
    d.typeEvenement = QStringLiteral("mariage");
    d.nomEvenement = QStringLiteral(" Mariage Koné ");
    d.debut = local(2026, 6, 13, 10, 30);
    d.fin = local(2026, 6, 13, 23, 0);
    d.nbInvites = QStringLiteral("25");
    d.montantTotal = QStringLiteral("150000");
    return d;
}

} // namespace

class TstReservationDraft : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A fixed zone an hour ahead of UTC, without summer time.
        qputenv("TZ", "Africa/Lagos");
        // Makes the C library read TZ again; changing the variable alone need not affect a zone it
        // has already loaded.
        tzset();
    }

    void requestCarriesEveryField() {
        ReservationDraft d = filled();
        d.clientEmail = QStringLiteral(" awa@exemple.ci ");
        d.acompteVerse = QStringLiteral("50000.5");
        d.notes = QStringLiteral(" Décor blanc et or \n");
        // The zone is one hour ahead of UTC, so 10:30 local becomes 09:30Z and 23:00 becomes
        // 22:00Z. Outer spaces and the newline after the notes are gone.
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "espaceId": "esp-1", "clientNom": "Awa Koné", "clientTelephone": "0707070707",
            "clientEmail": "awa@exemple.ci", "typeEvenement": "mariage", "nomEvenement": "Mariage Koné",
            "dateDebut": "2026-06-13T09:30:00.000Z", "dateFin": "2026-06-13T22:00:00.000Z",
            "nbInvites": 25, "montantTotal": 150000.0, "acompteVerse": 50000.5,
            "notes": "Décor blanc et or"})")
                                         .object();
        QCOMPARE(d.creationRequest(), expected);
        // Qt reports any JSON number as a double, so this checks that the guest count is sent as a
        // number and not as text.
        QVERIFY(d.creationRequest().value(QStringLiteral("nbInvites")).isDouble());
        QCOMPARE(d.label(), QStringLiteral("Réservation Mariage Koné"));
    }

    void optionalKeysFollowTheFieldText() {
        ReservationDraft d = filled();
        QJsonObject body = d.creationRequest();
        for (const char* key : {"clientEmail", "acompteVerse", "notes"})
            QVERIFY2(!body.contains(QLatin1String(key)), key);
        // Nine keys are the required fields alone; an optional field left unset adds no key, not
        // even a null one.
        QCOMPARE(body.size(), 9);

        // Whether the key is sent depends on the text before trimming: three spaces count as
        // filled in, and the value then becomes an empty string.
        d.clientEmail = QStringLiteral("   ");
        body = d.creationRequest();
        QCOMPARE(body.value(QStringLiteral("clientEmail")), QJsonValue(QString()));
    }

    void numbersThatDoNotParse_data() {
        QTest::addColumn<QString>("guests");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("deposit");
        QTest::newRow("lone point") << "25"
                                    << "."
                                    << "";
        QTest::newRow("two points") << "25"
                                    << "1.2.3"
                                    << "";
        QTest::newRow("deposit two points") << "25"
                                            << "1000"
                                            << "5..0";
        // Twenty nines exceed even a 64-bit integer, so this fails on range although every
        // character is a digit.
        QTest::newRow("guests too large") << "99999999999999999999"
                                          << "1000"
                                          << "";
    }
    void numbersThatDoNotParse() {
        QFETCH(QString, guests);
        QFETCH(QString, total);
        QFETCH(QString, deposit);
        ReservationDraft d = filled();
        d.nbInvites = guests;
        d.montantTotal = total;
        d.acompteVerse = deposit;
        // A bad number stops the whole request with an exception; it is not sent as 0 or left out.
        QVERIFY_THROWS_EXCEPTION(NumberFormatError, d.creationRequest());
    }

    // A point with digits on only one side is accepted, unlike the lone point above.
    void decimalsThatParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("trailing point") << "1500." << 1500.0;
        QTest::newRow("leading point") << ".5" << 0.5;
    }
    void decimalsThatParse() {
        QFETCH(QString, text);
        QFETCH(double, value);
        ReservationDraft d = filled();
        d.montantTotal = text;
        QCOMPARE(d.creationRequest().value(QStringLiteral("montantTotal")).toDouble(), value);
    }

    void datesProblem_data() {
        QTest::addColumn<Draft>("debut");
        QTest::addColumn<Draft>("fin");
        QTest::addColumn<QString>("problem");
        const QString missing = QStringLiteral("Veuillez sélectionner les dates de début et de fin.");
        const QDateTime start = local(2026, 6, 13, 18, 0);
        QTest::newRow("none") << Draft() << Draft() << missing;
        QTest::newRow("no end") << Draft(start) << Draft() << missing;
        QTest::newRow("no start") << Draft() << Draft(start) << missing;
        // One minute too early is already refused, while an equal start and end is accepted by the
        // next row.
        QTest::newRow("end before start")
            << Draft(start) << Draft(start.addSecs(-60))
            << QStringLiteral("La date de fin doit être après la date de début.");
        QTest::newRow("equal") << Draft(start) << Draft(start) << QString();
        QTest::newRow("after") << Draft(start) << Draft(start.addSecs(3600)) << QString();
    }
    void datesProblem() {
        QFETCH(Draft, debut);
        QFETCH(Draft, fin);
        QFETCH(QString, problem);
        ReservationDraft d = filled();
        d.debut = debut;
        d.fin = fin;
        // No problem is reported as an empty optional, which value_or turns into the empty text
        // used in the data rows.
        QCOMPARE(d.datesProblem().value_or(QString()), problem);
    }

    void endForStart_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<Draft>("end");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime evening = local(2026, 6, 13, 20, 0);
        // 20:00 plus eight hours is 04:00, so the date has to move to the 14th as well.
        QTest::newRow("no end: start + 8 h, next day") << evening << Draft() << local(2026, 6, 14, 4, 0);
        // An end before the start is replaced by start plus eight hours; its old distance from the
        // start plays no part.
        QTest::newRow("end before start moves")
            << evening << Draft(local(2026, 6, 13, 12, 0)) << local(2026, 6, 14, 4, 0);
        QTest::newRow("end after start kept")
            << evening << Draft(local(2026, 6, 15, 1, 0)) << local(2026, 6, 15, 1, 0);
        // Only a strictly earlier end is moved, which agrees with datesProblem accepting equal
        // dates.
        QTest::newRow("end equal kept") << evening << Draft(evening) << evening;
    }
    void endForStart() {
        QFETCH(QDateTime, start);
        QFETCH(Draft, end);
        QFETCH(QDateTime, expected);
        QCOMPARE(reservation_draft::endForStart(start, end), expected);
    }

    // From 1 March 2026 the range opens a day earlier, across the month's end on 28 February, and
    // closes on 1 January three years on.
    void pickerRange() {
        const auto [first, last] = reservation_draft::pickerRange(local(2026, 3, 1, 9, 0));
        QCOMPARE(first, QDate(2026, 2, 28));
        QCOMPARE(last, QDate(2029, 1, 1));
    }
};

// These tests need no widgets, so they run on a core application without a display.
QTEST_GUILESS_MAIN(TstReservationDraft)
#include "tst_reservation_draft.moc"
