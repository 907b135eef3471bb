/*
 * Checks how reservation JSON is read into a ReservationRecord, how its status and event type turn
 * into labels, colours and icons, and how a creation still waiting in the offline queue is shown
 * as a row. Most tests parse a short JSON literal, pass it through fromJson() and compare the
 * resulting fields, with missing, null and wrongly typed values among the inputs. The last test
 * goes the other way, from a PendingWrite to the JSON map of a row.
 */
#include "core/offline/pending_write.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"

#include <QJsonDocument>
#include <QTest>

using namespace reservation_record;
using Field = QColor AppColorsData::*;
// Lets a pointer to a colour member travel in a test data column. The tests can then compare which
// colour was chosen without building a set of colours. Qt requires this declaration outside any
// namespace.
Q_DECLARE_METATYPE(Field)

namespace {
// Text that doesn't parse gives an empty object and no error, so a slip in a literal would quietly
// test the defaults.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TstReservationRecord : public QObject {
    Q_OBJECT

private slots:
    void statuses_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Field>("colour");
        QTest::newRow("OPTION") << json(R"({"statut":"OPTION"})") << "Option" << &AppColorsData::warning;
        QTest::newRow("CONFIRME") << json(R"({"statut":"CONFIRME"})") << "Confirmé"
                                  << &AppColorsData::success;
        QTest::newRow("TERMINE") << json(R"({"statut":"TERMINE"})") << "Terminé" << &AppColorsData::textMuted;
        QTest::newRow("ANNULE") << json(R"({"statut":"ANNULE"})") << "Annulé" << &AppColorsData::error;
        // A missing status and a null one both read as OPTION.
        QTest::newRow("missing") << json("{}") << "Option" << &AppColorsData::warning;
        QTest::newRow("null") << json(R"({"statut":null})") << "Option" << &AppColorsData::warning;
        // An unknown status keeps its raw text as the label and takes the muted colour, the same
        // as a finished reservation.
        QTest::newRow("unknown") << json(R"({"statut":"LITIGE"})") << "LITIGE" << &AppColorsData::textMuted;
    }
    void statuses() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, label);
        QFETCH(Field, colour);
        // The status goes through fromJson() first, so the defaults applied at reading are tested
        // together with the style.
        const StatutStyle style = statutStyle(ReservationRecord::fromJson(record).statut);
        QCOMPARE(style.label, label);
        QVERIFY(style.colour == colour);
    }

    void filtersInOrder() {
        QStringList labels;
        QStringList values;
        for (const StatutFilter& f : statutFilters()) {
            labels << f.label;
            // The dash stands for a filter without a status, which is how "Toutes" lets everything
            // through.
            values << f.statut.value_or(QStringLiteral("-"));
        }
        QCOMPARE(labels, QStringList({"Toutes", "Option", "Confirmées", "Terminées", "Annulées"}));
        QCOMPARE(values, QStringList({"-", "OPTION", "CONFIRME", "TERMINE", "ANNULE"}));
    }

    void eventTypes() {
        QStringList keys;
        for (const TypeEvenement& t : typesEvenement())
            keys << t.key;
        QCOMPARE(keys, QStringList({"mariage", "anniversaire", "corporate", "conference", "bapteme", "deuil",
                                    "autre"}));
        QCOMPARE(typeLabel(QStringLiteral("bapteme")), QStringLiteral("Baptême"));
        // A key outside the table is its own label and borrows the icon of "autre". The last check
        // makes sure that known types don't all share that icon.
        QCOMPARE(typeLabel(QStringLiteral("gala")), QStringLiteral("gala"));
        QCOMPARE(typeIcon(QStringLiteral("gala")), typeIcon(QStringLiteral("autre")));
        QVERIFY(typeIcon(QStringLiteral("mariage")) != typeIcon(QStringLiteral("autre")));
    }

    void defaultsAtRead() {
        // An empty object must give a complete record: dashes for texts, zeros for numbers and no
        // start date.
        const ReservationRecord empty = ReservationRecord::fromJson({});
        QCOMPARE(empty.nomEvenement, QStringLiteral("—"));
        QCOMPARE(empty.clientNom, QStringLiteral("—"));
        QCOMPARE(empty.montantTotal, 0.0);
        QCOMPARE(empty.nbInvites, 0);
        QCOMPARE(empty.badges, 0);
        QVERIFY(!empty.pending);
        QVERIFY(!empty.dateDebut);

        // An amount sent as text is converted, 120.0 becomes the whole number 120, and a start
        // that can't be read is left unset instead of failing the record.
        const ReservationRecord r = ReservationRecord::fromJson(
            json(R"({"montantTotal":"250000.50","nbInvites":120.0,"_count":{"badges":1},
                                                 "client":"oops","dateDebut":"pas une date","_pending":true})"));
        QCOMPARE(r.montantTotal, 250000.5);
        QCOMPARE(r.nbInvites, 120);
        QCOMPARE(r.badges, 1);
        QCOMPARE(r.clientNom, QStringLiteral("—")); // "client" is no object
        QVERIFY(!r.dateDebut);
        QVERIFY(r.pending);
    }

    // The backend may send ids, references and texts as numbers.
    void textsOfOtherKinds() {
        const ReservationRecord r = ReservationRecord::fromJson(
            json(R"({"id":42,"reference":null,"statut":7,"nomEvenement":true,"espace":{"nom":"Salle"}})"));
        QCOMPARE(r.id, QStringLiteral("42"));
        QCOMPARE(r.reference, QStringLiteral("—"));
        QCOMPARE(r.statut, QStringLiteral("7"));
        QCOMPARE(r.nomEvenement, QStringLiteral("true"));
        QCOMPARE(r.espaceNom, QStringLiteral("Salle"));
        // Written out and read again, the record must be equal: values already turned into text,
        // such as "42" or the dash, are stable.
        QCOMPARE(ReservationRecord::fromJson(r.toJson()), r);
    }

    void startDayInLocalTime() {
        const auto when =
            ReservationRecord::fromJson(json(R"({"dateDebut":"2026-06-13T09:30:00.000Z"})")).dateDebut;
        // Stops the test before the value is dereferenced below.
        QVERIFY(when);
        QCOMPARE(when->timeSpec(), Qt::LocalTime);
        // Compared in UTC, so the same instant is expected whatever zone the machine is in.
        QCOMPARE(when->toUTC(), QDateTime(QDate(2026, 6, 13), QTime(9, 30), Qt::UTC));
        QCOMPARE(formatDay(QDateTime(QDate(2026, 6, 5), QTime(12, 0))), QStringLiteral("05 juin 2026"));
    }

    void pendingRowFromQueuedCreation_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QJsonObject>("row"); // without its id
        // The row keeps part of the body: the client's name moves into a client object, while the
        // telephone, end date and notes are left out. The space has an empty name because the body
        // holds just its id.
        QTest::newRow("creation body")
            << json(R"({"espaceId":"esp-1","clientNom":"Awa","clientTelephone":"07","typeEvenement":"mariage",
                       "nomEvenement":"Gala","dateDebut":"2026-06-13T09:30:00.000Z","dateFin":"2026-06-14T01:00:00.000Z",
                       "nbInvites":25,"montantTotal":150000.0,"notes":"x"})")
            << json(R"({"_pending":true,"reference":"à synchroniser","statut":"OPTION","client":{"nom":"Awa"},
                       "espace":{"nom":""},"typeEvenement":"mariage","nomEvenement":"Gala",
                       "dateDebut":"2026-06-13T09:30:00.000Z","montantTotal":150000,"nbInvites":25})");
        // Without a start the key is absent from the row, whereas the amount and the guests are
        // present as 0.
        QTest::newRow("empty body")
            << QJsonObject()
            << json(R"({"_pending":true,"reference":"à synchroniser","statut":"OPTION","client":{"nom":"—"},
                       "espace":{"nom":""},"typeEvenement":"","nomEvenement":"—","montantTotal":0,"nbInvites":0})");
    }
    void pendingRowFromQueuedCreation() {
        QFETCH(QJsonObject, body);
        QFETCH(QJsonObject, row);
        // The empty row stands for a write with no body at all, so it is passed as nullopt and not
        // as an empty object.
        const PendingWrite write = PendingWrite::create("POST", "/event/reservations",
                                                        body.isEmpty() ? std::nullopt : std::optional(body),
                                                        "Réservation", "reservation");
        // The write's id is known once create() has run, so the expected row is completed here.
        row.insert("id", "pending_" + write.id);
        QCOMPARE(reservations_screen::_pendingResaMap(write), row);
    }
};

// No window, font or painting is involved, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TstReservationRecord)
#include "tst_reservation_record.moc"
