/*
 * Drives the calendar tab of a space through a fixture that supplies a navigator and a
 * programmable backend. The day arithmetic, the month grid and the titles are checked directly,
 * without opening the tab. The other tests push a tab, wait for its body state, click its buttons
 * and then look at both the requests the backend received and what the grid or the snack bar
 * shows. Answers arrive through the event loop, so outcomes that depend on them are polled with
 * the QTRY macros, and "nothing was sent" is asserted after a visible sign that the action has
 * ended.
 */
#include "core/providers/provider_container.h"
#include "espaces_fixture.h"
#include "features/espaces/calendrier_espace.h"
#include "features/espaces/screens/calendrier_tab.h"
#include "support/posted_events.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/snack_bar.h"

#include <QDateEdit>
#include <QLineEdit>
#include <ctime>

using Entry = CalendrierMois::Entry;

class TstCalendrierTab : public QObject {
    Q_OBJECT

    EspacesFixture f;

    // The default id matches the single space that init() puts in the backend, so the tab's month
    // read finds a record. The tab is returned while its load may still be running; callers wait
    // for the "data" or "error" body state first.
    CalendrierTab* openTab(const QString& id = "e1") {
        auto* tab = new CalendrierTab(id);
        f.nav()->push(tab);
        return tab;
    }

    // Goes through the range dialog and the reason dialog.
    void block(const QDate& from, const QDate& to, const QString& reason, bool confirm = true) {
        // The overlay pointer is tested before its name because no dialog may be open yet. Callers
        // click the button first, and this poll gives the range dialog time to appear.
        QTRY_VERIFY(f.nav()->currentOverlay() && f.nav()->currentOverlay()->objectName() == "plageBlocage");
        QWidget* range = f.nav()->currentOverlay();
        range->findChild<QDateEdit*>("debutBlocage")->setDate(from);
        range->findChild<QDateEdit*>("finBlocage")->setDate(to);
        QTest::mouseClick(range->findChild<QPushButton*>("validerDates"), Qt::LeftButton);
        QTRY_VERIFY(f.nav()->currentOverlay() && f.nav()->currentOverlay()->objectName() == "motifBlocage");
        // The current overlay is fetched again: the reason dialog is another widget than the range
        // dialog held above, and its fields are looked up inside it.
        QWidget* motif = f.nav()->currentOverlay();
        QTest::keyClicks(motif->findChild<QLineEdit*>("motif"), reason);
        QTest::mouseClick(motif->findChild<QPushButton*>(confirm ? "bloquer" : "annulerBlocage"),
                          Qt::LeftButton);
    }

private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so
    // requests, faults and pages of one row don't reach the next.
    void init() {
        f.start();
        f.backend().setCollection("/event/espaces", QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Salle"}}});
    }
    void cleanup() { f.stop(); }

    void daysWalkCalendarDates_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QList<int>>("days");
        // A null pointer becomes a missing date, which is a different case from a text that can't
        // be parsed, such as "hier".
        const auto e = [](const char* a, const char* b) {
            return Entry{a ? std::optional<QString>(QString::fromLatin1(a)) : std::nullopt,
                         b ? std::optional<QString>(QString::fromLatin1(b)) : std::nullopt};
        };
        // Both ends of a range count, and the result is clipped to the month asked for. 30 January
        // to 2 February gives 30 and 31 here, and 1 and 2 in the next row.
        QTest::newRow("january side of a range")
            << QByteArray("UTC") << QList<Entry>{e("2026-01-30T10:00:00.000Z", "2026-02-02T10:00:00.000Z")}
            << 2026 << 1 << QList<int>{30, 31};
        QTest::newRow("february side")
            << QByteArray("UTC") << QList<Entry>{e("2026-01-30T10:00:00.000Z", "2026-02-02T10:00:00.000Z")}
            << 2026 << 2 << QList<int>{1, 2};
        // Four entries leave one day. The first ends before it starts, the second has no start and
        // the third has no readable date, so each adds nothing; the fourth has no zone suffix and
        // still yields the 5th.
        QTest::newRow("end before start, missing and broken dates")
            << QByteArray("UTC")
            << QList<Entry>{e("2026-03-10T00:00:00Z", "2026-03-08T00:00:00Z"),
                            e(nullptr, "2026-03-01T00:00:00Z"), e("hier", "demain"),
                            e("2026-03-05T12:00:00", "2026-03-05T13:00:00")}
            << 2026 << 3 << QList<int>{5};
        // Paris leaves summer time on 25 October: stepping 24 hours from midnight
        // would reach 31 October at 23:00 and drop the month's last day.
        QTest::newRow("autumn change keeps the last day")
            << QByteArray("Europe/Paris")
            << QList<Entry>{e("2026-10-24T22:00:00.000Z", "2026-10-31T22:59:00.000Z")} << 2026 << 10
            << QList<int>{25, 26, 27, 28, 29, 30, 31};
        // In Paris 23:00Z on 28 March is midnight on the 29th at UTC+1, and 21:59Z on the 31st is
        // 23:59 at UTC+2. The 29th has just 23 hours and must still count as one day.
        QTest::newRow("spring change")
            << QByteArray("Europe/Paris")
            << QList<Entry>{e("2026-03-28T23:00:00.000Z", "2026-03-31T21:59:00.000Z")} << 2026 << 3
            << QList<int>{29, 30, 31};
    }
    void daysWalkCalendarDates() {
        QFETCH(QByteArray, zone);
        QFETCH(QList<Entry>, entries);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QList<int>, days);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        // Changing the variable is not enough: tzset() makes the C library read TZ again, here and
        // after it is written back.
        tzset();
        QList<int> got = calendrier_espace::days(entries, year, month).values();
        std::sort(got.begin(), got.end());
        // The zone is written back before the comparison because a failing QCOMPARE returns at
        // once, which would leave the row's zone in force for the tests that follow.
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(got, days);
    }

    void gridLaysOutTheMonth_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("count");
        // Weeks start on Monday, so the blanks are the weekday of the 1st counted from Monday as
        // 0. 1 June 2026 is a Monday and gives 0, 1 February 2026 a Sunday and gives 6, 1 February
        // 2028 a Tuesday and gives 1.
        QTest::newRow("1st on a Monday") << 2026 << 6 << 0 << 30;
        QTest::newRow("1st on a Sunday") << 2026 << 2 << 6 << 28;
        QTest::newRow("leap February") << 2028 << 2 << 1 << 29;
    }
    void gridLaysOutTheMonth() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, blanks);
        QFETCH(int, count);
        CalendarGrid grid;
        grid.setMonth(year, month, {}, {});
        QCOMPARE(grid.leadingBlanks(), blanks);
        QCOMPARE(grid.dayCount(), count);
    }

    void dayLooksFollowTheirOrder() {
        CalendarGrid grid;
        grid.setToday(QDate(2026, 5, 12));
        // The first set holds the reserved days and the second the blocked ones. Day 11 is in both
        // and day 12 is also today, so the precedence can be read from one month.
        grid.setMonth(2026, 5, {10, 11, 12}, {11, 20});
        const AppColorsData& c = AppColors::of();
        QCOMPARE(grid.look(1).fill, QColor());
        QVERIFY(!grid.look(1).bold);
        QCOMPARE(grid.look(20).text, c.error);
        QCOMPARE(grid.look(11).text, c.gold); // reserved wins over blocked
        QCOMPARE(grid.look(12).text, c.info); // today inside a reservation: accent fill, info border
        // rgb() leaves the alpha out, so the fill may be a translucent tint of the gold and still
        // match.
        QCOMPARE(grid.look(12).fill.rgb(), c.gold.rgb());
        QVERIFY(grid.look(12).todayBorder);
        grid.setMonth(2026, 6, {}, {});
        QVERIFY(!grid.look(12).todayBorder); // the same day number in another month
    }

    void monthTitleAndArrows() {
        QCOMPARE(calendrier_espace::monthTitle(2026, 1), QStringLiteral("Janvier 2026"));
        QCOMPARE(calendrier_espace::monthTitle(2025, 12), QStringLiteral("Décembre 2025"));
        CalendrierTab* tab = openTab();
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("data"));
        const QDate now = QDate::currentDate();
        QCOMPARE(tab->year(), now.year());
        QCOMPARE(tab->month(), now.month());
        QCOMPARE(f.backend().lastRequest().query.value("mois"), QString::number(now.month()));
        // Twelve steps forward keep the month and add a year; thirteen back then end one month
        // before today. From May 2026 that is May 2027, then April 2026, and from a January start
        // it crosses into the previous December. The steps don't wait for the reads they cause.
        for (int i = 0; i < 12; ++i)
            tab->_next();
        QCOMPARE(tab->year(), now.year() + 1);
        QCOMPARE(tab->month(), now.month());
        for (int i = 0; i < 13; ++i)
            tab->_prev();
        const QDate before = now.addMonths(-1);
        QCOMPARE(tab->year(), before.year());
        QCOMPARE(tab->month(), before.month());
        QCOMPARE(tab->title(), calendrier_espace::monthTitle(before.year(), before.month()));
        QTRY_COMPARE(f.backend().lastRequest().query.value("annee"), QString::number(before.year()));
    }

    void blockingSendsTheRangeAndShowsIt_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("sent");
        QTest::newRow("trimmed reason") << "  Maintenance "
                                        << "Maintenance";
        // A reason made of spaces is empty once trimmed, and the default text is sent in its
        // place.
        QTest::newRow("blank reason") << "   "
                                      << "Bloqué";
    }
    void blockingSendsTheRangeAndShowsIt() {
        QFETCH(QString, reason);
        QFETCH(QString, sent);
        CalendrierTab* tab = openTab();
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("data"));
        // The range is today and tomorrow. On the last day of a month tomorrow isn't in the shown
        // grid, so the colour check below looks at the first day alone.
        const QDate first = QDate::currentDate();
        const QDate last = first.addDays(1);
        // The opening read of the month is dropped from the record, so the single GET counted
        // below can be the one that follows the blocking.
        f.backend().clearRequests();
        QTest::mouseClick(tab->findChild<QPushButton*>("bloquerDates"), Qt::LeftButton);
        block(first, last, reason);
        QTRY_COMPARE(f.backend().count("/blocages", "POST"), 1);
        const QJsonObject body = f.backend().requestsTo("/blocages", "POST").at(0).jsonObject();
        // The range runs from local midnight of the first day to 23:59 of the last, sent in UTC.
        // At UTC+2, 12 May starts as 2026-05-11T22:00:00.000Z.
        QCOMPARE(body.value("dateDebut").toString(),
                 QDateTime(first, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs));
        QCOMPARE(body.value("dateFin").toString(),
                 QDateTime(last, QTime(23, 59)).toUTC().toString(Qt::ISODateWithMs));
        QVERIFY(body.value("dateDebut").toString().endsWith(".000Z"));
        QCOMPARE(body.value("motif").toString(), sent);
        // The shown month is read again and marks the days.
        QTRY_COMPARE(f.backend().count("/calendrier", "GET"), 1);
        QTRY_COMPARE(tab->grid()->look(first.day()).fill.rgb(), AppColors::of().error.rgb());
        EspacesFixture::shoot(tab, "calendrier");
    }

    void cancellingOrFailingBlocksNothing() {
        CalendrierTab* tab = openTab();
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("data"));
        const QDate today = QDate::currentDate();
        QTest::mouseClick(tab->findChild<QPushButton*>("bloquerDates"), Qt::LeftButton);
        block(today, today, "x", false);
        // The sheet closed and its answer handled: nothing was sent.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted();
        QCOMPARE(f.issuedCount("/blocages", "POST"), 0);

        // The fault is set for one request: the cancelled round above sent no POST that could have
        // used it up.
        f.backend().failNext(503, "/blocages");
        QTest::mouseClick(tab->findChild<QPushButton*>("bloquerDates"), Qt::LeftButton);
        block(today, today, "x");
        QTRY_VERIFY(SnackBar::current());
        QVERIFY(SnackBar::current()->text().startsWith("Erreur : ApiException(503)"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
    }

    // A second tap while a blocking is under way (its form open, its write in
    // flight) opens nothing and sends nothing.
    void aSecondTapWhileBlockingSendsNothing() {
        CalendrierTab* tab = openTab();
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("data"));
        const QDate today = QDate::currentDate();
        auto* button = tab->findChild<QPushButton*>("bloquerDates");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // The delay keeps the write in flight long enough for the third click to fall between its
        // sending and its answer.
        f.backend().delayNext(300, "/blocages");
        block(today, today, "x");
        QTRY_COMPARE(f.issuedCount("/blocages", "POST"), 1);
        QTest::mouseClick(button, Qt::LeftButton);
        // The end of the blocking is awaited first and posted events are run next. Looking for an
        // overlay earlier could miss a second form that opens late.
        QTRY_VERIFY(!tab->blocking());
        testenv::runPosted();
        QVERIFY(!f.nav()->currentOverlay());
        QCOMPARE(f.issuedCount("/blocages", "POST"), 1);
    }

    void failedMonthOffersRetry() {
        f.backend().failNext(503, "/calendrier");
        CalendrierTab* tab = openTab();
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("error"));
        QTest::mouseClick(tab->findChild<QPushButton*>("reessayerCalendrier"), Qt::LeftButton);
        QTRY_COMPARE(tab->bodyState(), QStringLiteral("data"));
    }
};

// The class is declared in this .cpp, so the moc output has to be included here for its Q_OBJECT
// code to be compiled.
QTEST_MAIN(TstCalendrierTab)
#include "tst_calendrier_tab.moc"
