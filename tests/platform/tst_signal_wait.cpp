#include "platform/signal_wait.h"

#include <QCoroTask>
#include <QObject>
#include <QTest>
#include <QThread>

namespace {
class Bell : public QObject {
    Q_OBJECT
signals:
    void rung();
};

QCoro::Task<> waitFor(Bell* bell, std::chrono::milliseconds timeout, int* woken, bool* signalled) {
    *signalled = co_await platform::signalledWithin(bell, &Bell::rung, timeout);
    ++*woken;
}
} // namespace

class TstSignalWait : public QObject {
    Q_OBJECT
private slots:
    // The signal rung as the time-out falls due, both wake-ups in one turn
    // of the loop: the waiter wakes once, whichever comes first, and the
    // other finds nothing freed (the sanitizer would say so).
    void theSignalAndTheTimeoutTogetherWakeOnce_data() {
        QTest::addColumn<bool>("ringFirst");
        QTest::newRow("sonnerie puis délai") << true;
        QTest::newRow("délai puis sonnerie") << false;
    }
    void theSignalAndTheTimeoutTogetherWakeOnce() {
        QFETCH(bool, ringFirst);
        Bell bell;
        for (int i = 0; i < 50; ++i) {
            int woken = 0;
            bool signalled = false;
            waitFor(&bell, std::chrono::milliseconds(1), &woken, &signalled);
            // Rung from the loop, as a posted call, like a write's end.
            const auto ring = [&bell] {
                QMetaObject::invokeMethod(&bell, &Bell::rung, Qt::QueuedConnection);
            };
            if (ringFirst)
                ring();
            QThread::msleep(3); // the time-out is due
            if (!ringFirst)
                ring();
            QTRY_COMPARE(woken, 1);
            QTest::qWait(5); // whatever else was queued runs
            QCOMPARE(woken, 1);
        }
    }
    void theSignalWakesWithTrueAndTheTimeoutWithFalse() {
        Bell bell;
        int woken = 0;
        bool signalled = false;
        waitFor(&bell, std::chrono::seconds(30), &woken, &signalled);
        emit bell.rung();
        QTRY_COMPARE(woken, 1);
        QVERIFY(signalled);
        waitFor(&bell, std::chrono::milliseconds(10), &woken, &signalled);
        QTRY_COMPARE(woken, 2);
        QVERIFY(!signalled);
    }
};

QTEST_GUILESS_MAIN(TstSignalWait)
#include "tst_signal_wait.moc"
