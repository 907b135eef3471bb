#include "core/offline/offline_queue.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QPointer>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// The administrator's screen says "Réservation « Anniversaire Kouassi »
// enregistrée" (at once, or once her refusal snack has gone), and she signs
// out straight away. Her client's name leaves with her session as her
// refusal's names and her held snacks do: it is not left over the sign-in
// page for whoever comes to the till next.
class TstTry75asSnackAcrossSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::startRefusingReservations(f); }
    void cleanup() {
        window.reset();
        keepInSight(nullptr);
        f.stop();
    }

    void herClientsNameLeavesWithHer_data() {
        QTest::addColumn<bool>("afterARefusal");
        QTest::newRow("dit aussitôt") << false;
        QTest::newRow("dit après son refus gardé") << true;
    }
    void herClientsNameLeavesWithHer() {
        QFETCH(bool, afterARefusal);
        const QString hers = u"Réservation « Anniversaire Kouassi » enregistrée"_s;
        queue_case::barShown(window);
        testenv::runPosted();
        if (afterARefusal) {
            queue_case::queueReservation(u"Mariage"_s);
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            testenv::runPosted();
            const QPointer<SnackBar> refusal = SnackBar::current();
            QVERIFY(refusal && refusal->text().contains(u"Refus Mariage"_s));
            QVERIFY(!showSnackBar(hers, SnackKind::Success, kSnackDuration, window.get()));
            QTRY_VERIFY_WITH_TIMEOUT(refusal.isNull(), 8000);
            testenv::runPostedAndDue();
        } else {
            QVERIFY(showSnackBar(hers, SnackKind::Success, kSnackDuration, window.get()));
        }
        QVERIFY(SnackBar::current() && SnackBar::current()->text() == hers);

        await(sign_out::signOut());
        testenv::runPostedAndDue();
        const SnackBar* left = SnackBar::current();
        QVERIFY2(!left || !left->isVisible() || !left->text().contains(u"Kouassi"_s),
                 qPrintable(u"shown after the sign-out: "_s + (left ? left->text() : QString())));
    }
};

QTEST_MAIN(TstTry75asSnackAcrossSignOut)
#include "tst_try75as_snack_across_sign_out.moc"
