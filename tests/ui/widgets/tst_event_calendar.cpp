/*
 * Drives an EventCalendar through its public calls and its buttons, then checks the days, titles,
 * markers and signals it gives back. QtTest runs init and cleanup around each test, so every test
 * starts from a new calendar with today, focus and selection on 12 March 2025. The time zone is
 * set during static initialisation, before main, and initTestCase confirms it because the month
 * tests need a 23-hour day. A test with a _data partner runs once per row.
 */
#include "support/test_env.h"
#include "ui/widgets/event_calendar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// A time zone with daylight saving: 30 March 2025 is 23 hours long there, so
// stepping by 24 hours from a midnight would skip the last day of March.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

Q_DECLARE_METATYPE(EventCalendar::Format)

class TstEventCalendar : public QObject {
    Q_OBJECT

    std::unique_ptr<EventCalendar> m_calendar;

private slots:
    void initTestCase() {
        // A failure here stops the whole run, so no month test can pass in a zone without the
        // short day.
        QVERIFY(g_paris);
        // The zone is really in force: 30 March 2025 has 23 hours here.
        const QDateTime start(QDate(2025, 3, 30), QTime(0, 0));
        QCOMPARE(start.secsTo(QDateTime(QDate(2025, 3, 31), QTime(0, 0))), 23 * 3600);
    }

    void init() {
        testenv::installMemoryPlatform();
        m_calendar = std::make_unique<EventCalendar>();
        m_calendar->resize(420, 420);
        // A fixed today keeps the results independent of the date on which the tests run.
        m_calendar->setToday(QDate(2025, 3, 12));
        m_calendar->setFocusedDay(QDate(2025, 3, 12));
        m_calendar->setSelectedDay(QDate(2025, 3, 12));
        m_calendar->show();
        // Tests read cell rectangles, grab pixels and click buttons, so the window must be on
        // screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(m_calendar.get(), testenv::waitTimeout()));
    }
    void cleanup() { m_calendar.reset(); }

    // Every day of the month, the last one included, across the change to
    // summer time (30 March) and back (26 October).
    void monthShowsEveryDay_data() {
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("firstCell");
        QTest::newRow("March 2025") << QDate(2025, 3, 12) << 31 << QDate();
        QTest::newRow("October 2025") << QDate(2025, 10, 1) << 31 << QDate();
        // The focus is the leap day itself. Other rows focus a first, middle or last day, as the
        // month shown must not depend on which.
        QTest::newRow("February 2024") << QDate(2024, 2, 29) << 29 << QDate(2024, 2, 1).addDays(-3);
        QTest::newRow("September 2025, starts on Monday") << QDate(2025, 9, 30) << 30 << QDate(2025, 9, 1);
    }
    void monthShowsEveryDay() {
        QFETCH(QDate, focused);
        QFETCH(int, days);
        m_calendar->setFocusedDay(focused);
        const QList<QDate> shown = m_calendar->visibleDays();
        QCOMPARE(shown.size(), days);
        QCOMPARE(shown.first(), QDate(focused.year(), focused.month(), 1));
        QCOMPARE(shown.last(), QDate(focused.year(), focused.month(), days));
        // Count and both ends could still match with one day doubled and another missing, so each
        // neighbouring pair is checked too.
        for (qsizetype i = 1; i < shown.size(); ++i)
            QCOMPARE(shown[i - 1].daysTo(shown[i]), 1);
        // Whole weeks from Monday; the neighbouring months' days are blank.
        const QList<QDate> cells = m_calendar->cells();
        QCOMPARE(cells.size() % 7, 0);
        // A blank cell is an invalid QDate and passes as 1. March 2025 starts on a Saturday and so
        // begins with blanks; September 2025 must begin with a valid Monday.
        QCOMPARE(cells.first().isValid() ? cells.first().dayOfWeek() : 1, 1);
        QVERIFY(!m_calendar->dayRect(shown.last()).isEmpty());
    }

    void lastDayOfMarchShowsItsMarkers() {
        m_calendar->setMarkers([](const QDate& day) {
            if (day == QDate(2025, 3, 31))
                return QList<QColor>{Qt::red, Qt::green, Qt::blue, Qt::yellow};
            return QList<QColor>{};
        });
        // Four colours are supplied but three come back, in the order given: yellow is dropped.
        QCOMPARE(m_calendar->markersOf(QDate(2025, 3, 31)), (QList<QColor>{Qt::red, Qt::green, Qt::blue}));
        QVERIFY(m_calendar->markersOf(QDate(2025, 3, 30)).isEmpty());
        // The dots are drawn in the day's cell.
        const QRect cell = m_calendar->dayRect(QDate(2025, 3, 31));
        const QImage image = m_calendar->grab().toImage();
        bool red = false;
        // QRect's bottom and right are the last row and column inside it, hence <=. One pixel of
        // pure red is enough, since smoothed edges blend with the background.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                red = red || image.pixelColor(x, y) == QColor(Qt::red);
        QVERIFY(red);
    }

    void twoWeeks() {
        // 27 March 2025 is a Thursday, so the two weeks start on Monday the 24th and run across
        // the clock change to 6 April.
        m_calendar->setFocusedDay(QDate(2025, 3, 27));
        m_calendar->setFormat(EventCalendar::Format::TwoWeeks);
        const QList<QDate> shown = m_calendar->visibleDays();
        QCOMPARE(shown.size(), 14);
        QCOMPARE(shown.first(), QDate(2025, 3, 24));
        QCOMPARE(shown.last(), QDate(2025, 4, 6));
        QVERIFY(shown.contains(QDate(2025, 3, 31)));
        // A page is 14 days here: 24 March goes to 7 April, then two steps back, 28 days, give 10
        // March.
        m_calendar->next();
        QCOMPARE(m_calendar->visibleDays().first(), QDate(2025, 4, 7));
        m_calendar->previous();
        m_calendar->previous();
        QCOMPARE(m_calendar->visibleDays().first(), QDate(2025, 3, 10));
    }

    // The button reads the format it switches to.
    void formatButton() {
        QSignalSpy changed(m_calendar.get(), &EventCalendar::formatChanged);
        QCOMPARE(m_calendar->formatButton()->text(), QStringLiteral("2 sem."));
        QTest::mouseClick(m_calendar->formatButton(), Qt::LeftButton);
        QCOMPARE(m_calendar->format(), EventCalendar::Format::TwoWeeks);
        QCOMPARE(m_calendar->formatButton()->text(), QStringLiteral("Mois"));
        // Read after the first click only; the click below is a second change.
        QCOMPARE(changed.size(), 1);
        QTest::mouseClick(m_calendar->formatButton(), Qt::LeftButton);
        QCOMPARE(m_calendar->format(), EventCalendar::Format::Month);
        QCOMPARE(m_calendar->visibleDays().size(), 31);
    }

    void paging() {
        QSignalSpy paged(m_calendar.get(), &EventCalendar::pageChanged);
        QCOMPARE(m_calendar->title(), QStringLiteral("Mars 2025"));
        QTest::mouseClick(m_calendar->nextButton(), Qt::LeftButton);
        QCOMPARE(m_calendar->title(), QStringLiteral("Avril 2025"));
        QCOMPARE(m_calendar->visibleDays().size(), 30);
        // From April, the first click returns to March and the second reaches February, making
        // three page changes with the click on next.
        QTest::mouseClick(m_calendar->previousButton(), Qt::LeftButton);
        QTest::mouseClick(m_calendar->previousButton(), Qt::LeftButton);
        QCOMPARE(m_calendar->title(), QStringLiteral("Février 2025"));
        QCOMPARE(paged.size(), 3);
    }

    // 1 January 2020 to 31 December 2035.
    void range() {
        m_calendar->setFocusedDay(QDate(2020, 1, 15));
        QVERIFY(!m_calendar->previousButton()->isEnabled());
        // Called directly, past the disabled button, so previous() itself must refuse to leave the
        // range. The same goes for next() below.
        m_calendar->previous();
        QCOMPARE(m_calendar->focusedDay().year(), 2020);
        m_calendar->setFocusedDay(QDate(2035, 12, 1));
        QVERIFY(!m_calendar->nextButton()->isEnabled());
        m_calendar->next();
        QCOMPARE(m_calendar->focusedDay().month(), 12);
        // A day beyond the range is pulled back to its last day, not ignored: the focus moves from
        // 1 to 31 December 2035.
        m_calendar->setFocusedDay(QDate(2040, 5, 1));
        QCOMPARE(m_calendar->focusedDay(), QDate(2035, 12, 31));
    }

    void tapSelectsADay() {
        QSignalSpy selected(m_calendar.get(), &EventCalendar::daySelected);
        const QRect cell = m_calendar->dayRect(QDate(2025, 3, 31));
        // QTest delivers the click straight to the widget it is given, without looking for a child
        // under the point. The child at the cell's centre is therefore found first and the point
        // mapped into its coordinates.
        QTest::mouseClick(m_calendar.get()->childAt(cell.center()), Qt::LeftButton, {},
                          m_calendar->childAt(cell.center())->mapFrom(m_calendar.get(), cell.center()));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), QDate(2025, 3, 31));
        QCOMPARE(m_calendar->selectedDay(), QDate(2025, 3, 31));
        QCOMPARE(m_calendar->focusedDay(), QDate(2025, 3, 31));
    }
};

QTEST_MAIN(TstEventCalendar)
#include "tst_event_calendar.moc"
