#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/form_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// While the sign-out dialog is open it tells the refusals of the replay
// nobody waits for, in its own lines: a sync bar's snack over it would leave,
// unread, with the session it ends. A refusal that comes while the question
// before erasing is in front is told once the dialog is in front again, and
// erasing waits for the user's next choice. A dialog that goes without telling
// them leaves them to the sync bars.
class TstSignOutDialogTellsRefusals : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s})); }
    void cleanup() {
        keepInSight(nullptr);
        queue_case::stopReleasing(f);
    }

    void toldBeforeTheSessionEnds_data() {
        QTest::addColumn<QString>("question"); // "", "effacer", "annuler", "fermer"
        QTest::addColumn<bool>("inDialog");    // told by the dialog, else by a snack
        QTest::newRow("le dialogue en avant") << QString() << true;
        QTest::newRow("sous la question, puis Effacer") << u"effacer"_s << true;
        QTest::newRow("sous la question, puis Annuler") << u"annuler"_s << true;
        QTest::newRow("sous la question, tout fermé") << u"fermer"_s << false;
    }
    void toldBeforeTheSessionEnds() {
        QFETCH(QString, question);
        QFETCH(bool, inDialog);
        queue_case::queueExpenses({u"Traiteur"_s});
        f.backend().holdNext(kLedger, "POST");
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);

        testenv::SnackLog log;
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        testenv::runPosted();
        if (!question.isEmpty()) {
            dialog->findChild<QPushButton*>(u"effacer"_s)->click();
            QTRY_VERIFY(f.nav()->currentOverlay() &&
                        f.nav()->currentOverlay()->objectName() == u"confirmerEffacement"_s);
        }
        QWidget* front = f.nav()->currentOverlay();
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        testenv::runPostedAndDue();
        // Nothing over the dialog, nor in it while another sheet is in front.
        QCOMPARE(log.shown(), QStringList());
        auto* refused = dialog->findChild<QLabel*>(u"refusees"_s);
        if (question.isEmpty())
            QVERIFY2(refused->isVisible() && refused->text().simplified().contains(u"Fournisseur inconnu"_s),
                     qPrintable(refused->text()));

        if (question == u"effacer"_s)
            front->findChild<QPushButton*>(u"effacerEtDeconnecter"_s)->click();
        else if (question == u"annuler"_s)
            front->findChild<QPushButton*>(u"annuler"_s)->click();
        else if (question == u"fermer"_s)
            f.nav()->close(dialog);
        testenv::runPostedAndDue();

        if (inDialog) {
            QTRY_VERIFY(f.nav()->currentOverlay() == dialog.data());
            testenv::runPostedAndDue();
            QVERIFY(!asking.isReady());
            QVERIFY2(refused->isVisible() && refused->text().simplified().contains(u"Fournisseur inconnu"_s),
                     qPrintable(refused->text()));
            QCOMPARE(log.shown(), QStringList());
            testenv::grabAtSizes(dialog->window(),
                                 u"deconnexion_refus_"_s + (question.isEmpty() ? u"en_avant"_s : question),
                                 {QSize(860, 560), QSize(1366, 768)});
            // Read, the user signs out.
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
            QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
        } else {
            QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Annuler);
            QTRY_VERIFY(!log.shown().isEmpty());
            QVERIFY2(log.shown().join(u" | "_s).contains(u"Fournisseur inconnu"_s),
                     qPrintable(log.shown().join(u" | "_s)));
        }
        // Told once: nothing is left to tell.
        QTRY_VERIFY(!dialog);
        bool left = false;
        BackgroundReplays::tellUntold([&left](const pending_queue::Refusals&) { return left = true; });
        QVERIFY(!left);
    }

    // A replay nobody waits for ends under the dialog, its write recorded or
    // refused: the dialog no longer counts it nor offers to send it.
    void itsCountsFollowTheQueue_data() {
        QTest::addColumn<QString>("libelle");
        QTest::newRow("enregistrée") << u"Carburant"_s;
        QTest::newRow("refusée") << u"Traiteur"_s;
    }
    void itsCountsFollowTheQueue() {
        QFETCH(QString, libelle);
        queue_case::queueExpenses({libelle});
        f.backend().holdNext(kLedger, "POST");
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        QVERIFY(dialog->sendFirst()->isVisible() && dialog->unsentLabel()->isVisible());

        f.backend().releaseHeld();
        queue_case::replaysEnded();
        testenv::runPostedAndDue();
        QTRY_VERIFY(!dialog->sendFirst()->isVisible());
        QVERIFY2(!dialog->unsentLabel()->isVisible(), qPrintable(dialog->unsentLabel()->text()));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        (void)await(std::move(asking));
    }
};

QTEST_MAIN(TstSignOutDialogTellsRefusals)
#include "tst_sign_out_dialog_tells_refusals.moc"
