#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// The network back, a replay nobody waits for is under way (its first
// expense's answer on its way) when the user taps the sync bar: the tap's
// replay waits for it. The first expense is refused for good and has left the
// queue; the second one's fate depends on the row. Once both replays are over,
// the snack the user is left reading still tells the refusal: a refusal told
// only for the moment between two snacks is a refusal never read, and it has
// left the device.
class TstTry75anTapDuringBackground : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() {
        window.reset();
        queue_case::stopReleasing(f);
    }

    // | 2nd expense        | the tap's replay            |
    // | turned away (503)  | tries it again, turned away |
    // | recorded           | finds nothing left          |
    void theRefusalIsStillReadAfterTheTap_data() {
        QTest::addColumn<bool>("secondTurnedAway");
        QTest::newRow("2e refusée pour l'instant (503)") << true;
        QTest::newRow("2e enregistrée") << false;
    }
    void theRefusalIsStillReadAfterTheTap() {
        QFETCH(bool, secondTurnedAway);
        queue_case::queueExpenses({u"Traiteur"_s, u"Sono"_s});
        queue_case::ledgerAnswering(f.backend(), {u"Traiteur"_s}, u"Fournisseur inconnu"_s,
                                    secondTurnedAway ? QStringList{u"Sono"_s} : QStringList{});
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kLedger, .method = "POST"});
        PendingSyncBar* bar = queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(bar->isVisible());

        testenv::SnackLog log;
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QTest::mouseClick(bar, Qt::LeftButton);
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        (void)testenv::waitFor(
            [&log] { return log.shown().join(QString()).contains(u"Fournisseur inconnu"_s); });

        const QString shown = log.shown().join(u" | "_s);
        QVERIFY2(log.shown().join(QString()).contains(u"Fournisseur inconnu"_s),
                 qPrintable(u"never told: "_s + shown));
        QVERIFY(SnackBar::current());
        QVERIFY2(
            SnackBar::current()->text().contains(u"Fournisseur inconnu"_s),
            qPrintable(u"left reading \"%1\"; shown in turn: %2"_s.arg(SnackBar::current()->text(), shown)));
    }
};

QTEST_MAIN(TstTry75anTapDuringBackground)
#include "tst_try75an_tap_during_background.moc"
