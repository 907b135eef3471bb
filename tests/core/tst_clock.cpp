/*
 * Checks the manually driven clock: timers fire only through advance(), so the tests know the
 * exact moment of each call and never wait. The first two tests use a ManualClock directly, the
 * last installs one as the application's clock.
 */
#include "core/clock.h"

#include <QObject>
#include <QTest>

using namespace std::chrono_literals;

class TstClock : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, so the clock installed by one does not carry over to the next.
    void cleanup() { app_clock::setClock(nullptr); }

    // Timers fire in time order as the clock passes them, a repeating one at
    // each interval, and the clock reads their time while they fire.
    void manualClockFiresInOrder() {
        const QDateTime start(QDate(2025, 3, 10), QTime(17, 59));
        ManualClock clock(start);
        QStringList fired;
        QObject context;
        auto ticks = clock.start(3s, true, &context,
                                 [&] { fired << "tick@" + QString::number(start.secsTo(clock.now())); });
        auto slow = clock.start(7s, false, &context,
                                [&] { fired << "slow@" + QString::number(start.secsTo(clock.now())); });
        // Ten seconds pass 3, 6 and 9 for the repeating timer and 7 for the single one; the next
        // tick would be at 12.
        clock.advance(10s);
        QCOMPARE(fired, (QStringList{"tick@3", "tick@6", "slow@7", "tick@9"}));
        QCOMPARE(clock.now(), start.addSecs(10));
        QVERIFY(!slow->isActive());
        QVERIFY(ticks->isActive());
        ticks->stop();
        // Would pass 12, 15 and 18, so an unchanged count proves that stop() took effect.
        clock.advance(10s);
        QCOMPARE(fired.size(), 4);
        QCOMPARE(clock.activeTimers(), 0);
    }

    // A timer stops with its context or when its handle goes.
    void timersEndWithTheirOwner() {
        ManualClock clock;
        int fired = 0;
        auto context = std::make_unique<QObject>();
        auto a = clock.start(1s, true, context.get(), [&] { ++fired; });
        {
            // Adds 100 instead of 1, so a wrong total tells which timer fired. Its handle goes at
            // the closing brace.
            auto b = clock.start(1s, true, nullptr, [&] { fired += 100; });
        }
        context.reset();
        clock.advance(5s);
        QCOMPARE(fired, 0);
        QVERIFY(!a->isActive());
    }

    void singleShotOnTheAppClock() {
        auto manual = std::make_unique<ManualClock>();
        // Kept because setClock takes over ownership, and the test still has to advance the clock.
        ManualClock* clock = manual.get();
        app_clock::setClock(std::move(manual));
        int fired = 0;
        QObject context;
        app_clock::singleShot(1500ms, &context, [&] { ++fired; });
        clock->advance(1499ms);
        QCOMPARE(fired, 0);
        // 1499 ms plus 1 ms reaches the delay of 1500 ms exactly: a timer is due at its time, not
        // after it.
        clock->advance(1ms);
        QCOMPARE(fired, 1);
        clock->advance(5s);
        QCOMPARE(fired, 1);
    }
};

QTEST_GUILESS_MAIN(TstClock)
#include "tst_clock.moc"
