#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/form_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// The network has just come back: the replay nobody waits for is sending the
// expense "Traiteur" when the manager signs out and taps "Envoyer puis se
// déconnecter", whose sending waits for that replay. The backend refuses the
// expense for good; the sync bar's snack tells it, over the dialog. The
// refusal must stay in sight until read: the dialog does not close itself
// into a sign-out that takes the snack away the moment it shows.
class TstTry75asRefusalAsDialogSends : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s})); }
    void cleanup() {
        keepInSight(nullptr);
        queue_case::stopReleasing(f);
    }

    void theRefusalStaysInSight_data() {
        QTest::addColumn<QStringList>("expenses");
        QTest::newRow("la seule écriture refusée") << QStringList{u"Traiteur"_s};
        QTest::newRow("refusée, puis une autre envoyée") << QStringList{u"Traiteur"_s, u"Sono"_s};
    }
    void theRefusalStaysInSight() {
        QFETCH(QStringList, expenses);
        queue_case::queueExpenses(expenses);
        f.backend().holdNext(kLedger, "POST");
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);

        testenv::SnackLog log;
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        testenv::runPosted();
        dialog->sendFirst()->click();
        f.backend().releaseHeld();
        QTRY_VERIFY(!dialog || !testenv::shownOverlay<_SignOutDialog>(f.nav()) ||
                    !dialog->sendFirst()->isBusy());
        testenv::runPosted();

        QString inSight;
        if (testenv::shownOverlay<_SignOutDialog>(f.nav())) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible())
                    inSight += label->text() + u' ';
        } else if (await(std::move(asking)) == _SignOutDialog::Choice::Deconnecter) {
            // As the profile page does with that answer.
            await(sign_out::signOut());
            testenv::runPostedAndDue();
        }
        if (SnackBar* snack = SnackBar::current(); snack && snack->isVisible())
            inSight += snack->text();
        if (testenv::shownOverlay<_SignOutDialog>(f.nav())) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
            QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
        }
        QVERIFY2(
            inSight.contains(u"Fournisseur inconnu"_s),
            qPrintable(u"in sight: \"%1\"; snacks shown: [%2]"_s.arg(inSight, log.shown().join(u" | "_s))));
    }
};

QTEST_MAIN(TstTry75asRefusalAsDialogSends)
#include "tst_try75as_refusal_as_dialog_sends.moc"
