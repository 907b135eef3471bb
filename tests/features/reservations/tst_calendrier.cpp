/*
 * Checks how reservation records are spread over calendar days, coloured, labelled and timed, with
 * no screen involved. JSON objects built by small helpers go through ReservationRecord::fromJson
 * into the calendrier_screen functions, and the resulting day map is turned inside out so that a
 * record's days can be compared with a plain list of dates. Input times are in UTC while expected
 * days and hours are local to Europe/Paris, so the zone has to be set before a date is converted.
 */
#include "features/reservations/calendrier.h"
#include "support/test_env.h"

#include <QTest>

// A time zone with daylight saving: 30 March 2025 lasts 23 hours there and
// 26 October 2025 lasts 25, so stepping by 24 hours would skip or repeat a day.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// An Undefined date leaves its key out of the object, which is how the rows below express a record
// with no start or no end.
QJsonObject resa(const QString& id, const QJsonValue& debut, const QJsonValue& fin,
                 const QString& statut = "OPTION", const QString& espace = "esp-1") {
    QJsonObject r{{"id", id}, {"statut", statut}, {"espace", QJsonObject{{"id", espace}, {"nom", "Salle"}}}};
    if (!debut.isUndefined())
        r["dateDebut"] = debut;
    if (!fin.isUndefined())
        r["dateFin"] = fin;
    return r;
}

QList<ReservationRecord> records(std::initializer_list<QJsonObject> objects) {
    QList<ReservationRecord> out;
    for (const QJsonObject& object : objects)
        out << ReservationRecord::fromJson(object);
    return out;
}

// The days each record id is on.
QMap<QString, QList<QDate>> daysOf(const calendrier_screen::DayMap& map) {
    // The map is walked in key order, so each list comes out in ascending date order and can be
    // compared with run() directly; a day holding the same record twice would show up as a
    // repeated date.
    QMap<QString, QList<QDate>> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        for (const ReservationRecord& r : it.value())
            out[r.id].append(it.key());
    return out;
}

QList<QDate> run(QDate first, int count) {
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i);
    return days;
}

} // namespace

class TstCalendrier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(g_paris);
        // Proves the zone is in force: midnight to midnight is 82800 seconds on that date, where a
        // zone without the change would give 86400.
        QCOMPARE(
            QDateTime(QDate(2025, 3, 30), QTime(0, 0)).secsTo(QDateTime(QDate(2025, 3, 31), QTime(0, 0))),
            23 * 3600);
        testenv::installMemoryPlatform();
    }

    void days_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QList<QDate>>("days");
        // 21:00 UTC is 22:00 in Paris in winter and 01:00 UTC is 02:00, so a stay of 28 hours
        // touches the 10th, 11th and 12th.
        QTest::newRow("10 January 22:00 to 12 January 02:00")
            << resa("a", "2025-01-10T21:00:00Z", "2025-01-12T01:00:00Z") << run(QDate(2025, 1, 10), 3);
        QTest::newRow("over the change to summer time, last day of March")
            << resa("a", "2025-03-29T21:00:00Z", "2025-03-31T08:00:00Z") << run(QDate(2025, 3, 29), 3);
        // Local times run from 22:00 on the 25th, still UTC+2, to 10:00 on the 28th, by then
        // UTC+1: four dates.
        QTest::newRow("over the change back, every day once")
            << resa("a", "2025-10-25T20:00:00Z", "2025-10-28T09:00:00Z") << run(QDate(2025, 10, 25), 4);
        // Summer time began that morning, so 23:30 UTC plus two hours is 01:30 on the 31st.
        QTest::newRow("late evening in UTC is the next day here")
            << resa("a", "2025-03-30T23:30:00Z", QJsonValue::Undefined) << QList<QDate>{QDate(2025, 3, 31)};
        QTest::newRow("no end: the start day")
            << resa("a", "2025-05-02T10:00:00Z", QJsonValue::Undefined) << QList<QDate>{QDate(2025, 5, 2)};
        QTest::newRow("no start: no day")
            << resa("a", QJsonValue::Undefined, "2025-05-02T10:00:00Z") << QList<QDate>{};
        QTest::newRow("end before start: no day")
            << resa("a", "2025-05-05T10:00:00Z", "2025-05-02T10:00:00Z") << QList<QDate>{};
        QTest::newRow("start not a date") << resa("a", "bientôt", QJsonValue::Undefined) << QList<QDate>{};
        // The range covers 731 dates; 366 days from 1 January 2025 end on 1 January 2026, so the
        // cut keeps the start of the range.
        QTest::newRow("more than 366 days: the first 366")
            << resa("a", "2025-01-01T10:00:00Z", "2027-01-01T10:00:00Z") << run(QDate(2025, 1, 1), 366);
        QTest::newRow("cancelled: no day")
            << resa("a", "2025-05-02T10:00:00Z", QJsonValue::Undefined, "ANNULE") << QList<QDate>{};
        QTest::newRow("finished: still shown")
            << resa("a", "2025-05-02T10:00:00Z", QJsonValue::Undefined, "TERMINE")
            << QList<QDate>{QDate(2025, 5, 2)};
    }
    void days() {
        QFETCH(QJsonObject, record);
        QFETCH(QList<QDate>, days);
        // value() gives an empty list for an id that is on no day, which is what the rows
        // expecting no day compare against.
        QCOMPARE(daysOf(calendrier_screen::_grouper(records({record}), std::nullopt)).value("a"), days);
    }

    // With a space chosen, only its records; pending rows carry no space id.
    void spaceFilter() {
        QJsonObject pending{{"id", "pending_1"},
                            {"_pending", true},
                            {"dateDebut", "2025-05-02T10:00:00Z"},
                            {"espace", QJsonObject{{"nom", ""}}}};
        // The queued record is put last, and index 2 below relies on grouping keeping the input
        // order within a day.
        const QList<ReservationRecord> list =
            records({resa("a", "2025-05-02T10:00:00Z", QJsonValue::Undefined, "OPTION", "esp-1"),
                     resa("b", "2025-05-02T12:00:00Z", QJsonValue::Undefined, "CONFIRME", "esp-2"), pending});
        auto all = calendrier_screen::_grouper(list, std::nullopt);
        QCOMPARE(all.value(QDate(2025, 5, 2)).size(), 3);
        QCOMPARE(all.value(QDate(2025, 5, 2)).at(2).id, QStringLiteral("pending_1"));
        auto one = calendrier_screen::_grouper(list, QStringLiteral("esp-2"));
        QCOMPARE(one.value(QDate(2025, 5, 2)).size(), 1);
        QCOMPARE(one.value(QDate(2025, 5, 2)).first().id, QStringLiteral("b"));
    }

    void colours_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("no status") << QJsonObject{} << "warning"
                                   << "Option";
        QTest::newRow("OPTION") << QJsonObject{{"statut", "OPTION"}} << "warning"
                                << "Option";
        QTest::newRow("CONFIRME") << QJsonObject{{"statut", "CONFIRME"}} << "success"
                                  << "Confirmée";
        QTest::newRow("TERMINE") << QJsonObject{{"statut", "TERMINE"}} << "textMuted"
                                 << "Terminée";
        QTest::newRow("other") << QJsonObject{{"statut", "LITIGE"}} << "textMuted"
                               << "LITIGE";
    }
    void colours() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, field);
        QFETCH(QString, label);
        // The colour is compared as a pointer to a member of AppColorsData, not as a QColor value,
        // so the check does not depend on a theme. A name absent from this map would give a null
        // pointer, which matches no real member.
        const QMap<QString, QColor AppColorsData::*> fields{{"warning", &AppColorsData::warning},
                                                            {"success", &AppColorsData::success},
                                                            {"textMuted", &AppColorsData::textMuted}};
        QVERIFY(calendrier_screen::_statutColor(ReservationRecord::fromJson(record)) == fields.value(field));
        QCOMPARE(calendrier_screen::statutLabel(ReservationRecord::fromJson(record)), label);
    }

    void texts() {
        QCOMPARE(calendrier_screen::jourTitre(QDate(2021, 1, 5)), QStringLiteral("Mardi 5 janvier"));
        QCOMPARE(calendrier_screen::jourCompte(0), QStringLiteral("Aucun événement"));
        QCOMPARE(calendrier_screen::jourCompte(1), QStringLiteral("1 événement"));
        QCOMPARE(calendrier_screen::jourCompte(4), QStringLiteral("4 événements"));
        QCOMPARE(calendrier_screen::horaires(
                     ReservationRecord::fromJson(resa("a", "2025-01-10T21:00:00Z", "2025-01-12T01:00:00Z"))),
                 QStringLiteral("22:00 – 02:00"));
        // In July Paris is at UTC+2, so 21:00 becomes 23:00, while the January case above gains
        // one hour; with no end the start stands alone, without a dash.
        QCOMPARE(calendrier_screen::horaires(
                     ReservationRecord::fromJson(resa("a", "2025-07-10T21:00:00Z", QJsonValue::Undefined))),
                 QStringLiteral("23:00"));
        QCOMPARE(calendrier_screen::horaires(
                     ReservationRecord::fromJson(resa("a", QJsonValue::Undefined, QJsonValue::Undefined))),
                 QString());
    }
};

QTEST_MAIN(TstCalendrier)
#include "tst_calendrier.moc"
