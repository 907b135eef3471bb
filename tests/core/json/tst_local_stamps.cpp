#include "core/json/local_stamps.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

// Clocks go forward on 30 March 2025 at 02:00 and back on 26 October at 03:00.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

class TstLocalStamps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(g_paris); }

    // Whatever the shape, the instant is the one QDateTime reads, and none
    // exactly when QDateTime finds the text no valid date-time.
    void asQDateTimeReadsIt_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("metTwice"); // either of its two instants, as Qt's local time resolves it
        QTest::newRow("ordinary day") << u"2025-06-14T13:45:07.250"_s << true << false;
        QTest::newRow("first millisecond") << u"2025-06-14T00:00:00.000"_s << true << false;
        QTest::newRow("last millisecond") << u"2025-06-14T23:59:59.999"_s << true << false;
        QTest::newRow("spring day, before the jump") << u"2025-03-30T01:59:59.999"_s << true << false;
        QTest::newRow("spring day, skipped hour") << u"2025-03-30T02:30:00.000"_s << false << false;
        QTest::newRow("spring day, after the jump") << u"2025-03-30T03:00:00.000"_s << true << false;
        QTest::newRow("spring day, evening") << u"2025-03-30T21:15:00.000"_s << true << false;
        QTest::newRow("autumn day, hour met twice") << u"2025-10-26T02:30:00.000"_s << true << true;
        QTest::newRow("autumn day, evening") << u"2025-10-26T22:00:00.000"_s << true << false;
        QTest::newRow("leap day") << u"2024-02-29T10:00:00.000"_s << true << false;
        QTest::newRow("no such day") << u"2025-02-29T10:00:00.000"_s << false << false;
        QTest::newRow("minute 60") << u"2025-06-14T10:60:00.000"_s << false << false;
        QTest::newRow("hour 24") << u"2025-06-14T24:00:00.000"_s << true << false;
        QTest::newRow("utc") << u"2025-06-14T13:45:07.250Z"_s << true << false;
        QTest::newRow("offset") << u"2025-06-14T13:45:07.250+02:00"_s << true << false;
        QTest::newRow("no milliseconds") << u"2025-06-14T13:45:07"_s << true << false;
        QTest::newRow("letters in place of digits") << u"2025-06-1xT13:45:07.250"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void asQDateTimeReadsIt() {
        QFETCH(QString, stamp);
        QFETCH(bool, readable);
        QFETCH(bool, metTwice);
        const QDateTime expected = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        QCOMPARE(expected.isValid(), readable);
        LocalStamps stamps;
        // Twice: the second read uses the day worked out by the first.
        for (int i = 0; i < 2; ++i) {
            const std::optional<qint64> at = stamps.instant(stamp);
            QCOMPARE(at.has_value(), readable);
            QCOMPARE(LocalStamps::readable(stamp), readable);
            if (!readable)
                continue;
            const qint64 off = qAbs(*at - expected.toMSecsSinceEpoch());
            if (metTwice)
                QVERIFY(off == 0 || off == 3600000);
            else
                QCOMPARE(*at, expected.toMSecsSinceEpoch());
        }
    }

    // The process-wide reader forgets its days when the zone changes: the hour
    // Paris skips is an ordinary hour in Abidjan.
    void readableFollowsTheZone() {
        const QString skipped = u"2025-03-30T02:30:00.000"_s;
        QVERIFY(!LocalStamps::readable(skipped));
        QVERIFY(testenv::useTimeZone("Africa/Abidjan"));
        QVERIFY(LocalStamps::readable(skipped));
        QVERIFY(testenv::useTimeZone("Europe/Paris"));
        QVERIFY(!LocalStamps::readable(skipped));
    }
};

QTEST_GUILESS_MAIN(TstLocalStamps)
#include "tst_local_stamps.moc"
