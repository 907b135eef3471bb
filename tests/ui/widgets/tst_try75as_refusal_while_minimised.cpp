#include "core/offline/offline_queue.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QPointer>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kReservations;

// The manager has put the till's window away in the taskbar; the network comes
// back and the replay nobody waits for has the reservation "Mariage" refused
// for good. A snack over a minimised window is seen by nobody: the refusal is
// still told once she brings the window back, never dropped from the device
// as if she had read it.
class TstTry75asRefusalWhileMinimised : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> later;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        later.reset();
        keepInSight(nullptr);
        f.stop();
    }

    void toldOnceSheSeesIt_data() {
        QTest::addColumn<bool>("replayedUnderTheBar");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("rejeu pendant que la barre est là") << true << false;
        QTest::newRow("refus gardé, barre construite réduite") << false << false;
        // Passes: a hidden window tells nothing, and the next screen tells it.
        QTest::newRow("rejeu, fenêtre cachée") << true << true;
    }
    void toldOnceSheSeesIt() {
        QFETCH(bool, replayedUnderTheBar);
        QFETCH(bool, hidden);
        const auto putAway = [this, hidden] { hidden ? window->hide() : window->showMinimized(); };
        testenv::SnackLog log;
        queue_case::queueReservation(u"Mariage"_s);
        if (replayedUnderTheBar) {
            queue_case::barShown(window);
            putAway();
            testenv::runPosted();
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
        } else {
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            queue_case::barShown(window);
            putAway();
        }
        testenv::runPosted();
        QVERIFY(hidden ? !window->isVisible() : window->isMinimized());
        const QPointer<SnackBar> whileAway = SnackBar::current();
        // She comes back later, once a snack shown then would have gone.
        if (whileAway)
            QTRY_VERIFY_WITH_TIMEOUT(whileAway.isNull() || !whileAway->isVisible(), 8000);
        hidden ? window->show() : window->showNormal();
        testenv::runPostedAndDue();
        const bool seenOnReturn = SnackBar::current() && SnackBar::current()->isVisible() &&
                                  SnackBar::current()->text().contains(u"Refus Mariage"_s);
        // Or the next screen of her session tells it.
        const QString next = seenOnReturn ? QString() : queue_case::toldByANewBar(later);
        QVERIFY2(seenOnReturn || next.contains(u"Refus Mariage"_s),
                 qPrintable(u"snacks shown while minimised: [%1]; after: \"%2\""_s.arg(
                     log.shown().join(u" | "_s), next)));
    }
};

QTEST_MAIN(TstTry75asRefusalWhileMinimised)
#include "tst_try75as_refusal_while_minimised.moc"
