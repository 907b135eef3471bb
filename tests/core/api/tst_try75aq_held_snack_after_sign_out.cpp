#include "core/offline/offline_queue.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator's sync bar tells her refused reservation "Mariage", a
// snack kept in sight; meanwhile her screen says something of her own
// ("Réservation « Anniversaire Kouassi » enregistrée"), held back behind it.
// She signs out: her refusal leaves with her session, and so must what her
// screen said; it is not shown to whoever comes to the till after her.
class TstTry75aqHeldSnackAfterSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void herScreensSnackLeavesWithHer_data() {
        QTest::addColumn<bool>("overHerWindow");
        QTest::newRow("sans fenêtre") << false;
        QTest::newRow("sur sa fenêtre") << true;
    }
    void herScreensSnackLeavesWithHer() {
        QFETCH(bool, overHerWindow);
        queue_case::queueReservation(u"Mariage"_s);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        queue_case::barShown(window);
        testenv::runPosted();
        QVERIFY(SnackBar::current() && SnackBar::current()->text().contains(u"Refus Mariage"_s));
        const QPointer<SnackBar> refusal = SnackBar::current();

        const QString hers = u"Réservation « Anniversaire Kouassi » enregistrée"_s;
        QVERIFY(
            !showSnackBar(hers, SnackKind::Success, kSnackDuration, overHerWindow ? window.get() : nullptr));

        await(sign_out::signOut());
        // What was held behind the refusal snack would show once it has gone.
        QTRY_VERIFY(refusal.isNull());
        testenv::runPostedAndDue();
        const SnackBar* left = SnackBar::current();
        QVERIFY2(!left || !left->isVisible() || !left->text().contains(u"Kouassi"_s),
                 qPrintable(u"shown after the sign-out: "_s + (left ? left->text() : QString())));
    }
};

QTEST_MAIN(TstTry75aqHeldSnackAfterSignOut)
#include "tst_try75aq_held_snack_after_sign_out.moc"
