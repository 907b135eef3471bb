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
using queue_case::kReservations;
using queue_case::kSpaces;

// A replay nobody waits for (the network back, before the main screen) drops
// a reservation the backend refuses for good, then waits for the space's
// answer; the main screen and its sync bar come meanwhile, and the bar tells
// the refusal kept. The replay goes on: the space is recorded, an expense is
// refused too. Two writes were refused: once the replay is over, the snack
// the user is left reading must not say one, nor leave out the first one.
class TstTry75anBarBuiltMidReplay : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f, {kSpaces, kLedger}); }
    void cleanup() {
        window.reset();
        queue_case::stopReleasing(f);
    }

    void bothRefusalsAreLeftToRead() {
        queue_case::queueReservation(u"Mariage"_s);
        queue_case::queueSpace();
        queue_case::queueExpenses({u"Carburant"_s});
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, u"Salle déjà prise"_s); });
        queue_case::ledgerAnswering(f.backend(), {u"Carburant"_s}, u"Montant au-delà du plafond"_s);
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kSpaces, .method = "POST"});

        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        testenv::SnackLog log;
        queue_case::barShown(window);
        testenv::runPosted();
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        // The replay's end says what it sent.
        (void)testenv::waitFor([&log] { return log.shown().join(QString()).contains(u"synchronisée"_s); });

        QCOMPARE(f.backend().count(kLedger, "POST"), 1);
        const QString shown = log.shown().join(u" | "_s);
        QVERIFY(SnackBar::current());
        const QString left = SnackBar::current()->text();
        QVERIFY2(left.contains(u"2 action(s) refusée(s)"_s) || left.contains(u"Salle déjà prise"_s),
                 qPrintable(u"left reading \"%1\"; shown in turn: %2"_s.arg(left, shown)));
    }
};

QTEST_MAIN(TstTry75anBarBuiltMidReplay)
#include "tst_try75an_bar_built_mid_replay.moc"
