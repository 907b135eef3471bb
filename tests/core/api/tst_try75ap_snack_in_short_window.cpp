#include "core/offline/offline_queue.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kReservations;

// The till's window made short (a split screen): the sync bar tells the
// refused reservation "Mariage". A snack never grows past its window, but
// what it then shows must still be a line the user can read; else the refusal
// stays on the device for a screen that can show it, never lost unread.
class TstTry75apSnackInShortWindow : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> later;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        later.reset();
        f.stop();
    }

    void theRefusalIsReadOrKept_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("200") << 200;
        QTest::newRow("90") << 90;
        QTest::newRow("60") << 60;
    }
    void theRefusalIsReadOrKept() {
        QFETCH(int, height);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        queue_case::barShown(window);
        window->resize(600, height);
        testenv::runPosted();
        QCoreApplication::processEvents();

        bool readable = false;
        QString shape = u"no snack"_s;
        if (SnackBar* snack = SnackBar::current(); snack && snack->isVisible()) {
            auto* label = snack->findChild<QLabel*>();
            QVERIFY(label);
            const QRect inSnack = label->geometry();
            readable = label->isVisible() && inSnack.height() >= label->fontMetrics().height() &&
                       inSnack.top() >= 0 && inSnack.bottom() < snack->height() &&
                       snack->geometry().top() >= 0;
            shape = u"window %1 px, snack %2, its text %3"_s.arg(window->height())
                        .arg(QDebug::toString(snack->geometry()), QDebug::toString(inSnack));
        }
        // The short window goes; a screen of the same session comes.
        window.reset();
        const QString again = queue_case::toldByANewBar(later);
        QVERIFY2(readable || again.contains(u"Refus Mariage"_s),
                 qPrintable(u"told unreadable and gone: "_s + shape));
    }
};

QTEST_MAIN(TstTry75apSnackInShortWindow)
#include "tst_try75ap_snack_in_short_window.moc"
