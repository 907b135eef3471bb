/*
 * Answers the sign-out dialog while the backend still holds the reply to the expense it is
 * sending, then signs out and in again. The reply is released either before or after the sign-out,
 * depending on the data row. One snack log runs through the whole test, and its texts are searched
 * at the end for the backend's words of refusal and for a message that the session ended.
 */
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

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user sends what waits first ("Envoyer puis se
// déconnecter"), then, tired of waiting, taps "Déconnexion" while it goes.
// The backend refuses the expense "Traiteur" for good. Nobody tells the user
// their session "ended" (they ended it), and the refusal is told once, at the
// latest when the account signs in again on this device.
class TstTry75apSignOutDuringSending : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s})); }
    // The window goes first, while the fixture is still running. A test that fails early can leave
    // the reply held.
    void cleanup() {
        window.reset();
        queue_case::stopReleasing(f);
    }

    void theRefusalIsToldOnce_data() {
        QTest::addColumn<bool>("releasedBeforeSignOut");
        QTest::newRow("réponse après la déconnexion") << false;
        QTest::newRow("réponse avant la déconnexion") << true;
    }
    void theRefusalIsToldOnce() {
        QFETCH(bool, releasedBeforeSignOut);
        queue_case::queueExpenses({u"Traiteur"_s});
        // Set before the dialog sends, so that the request reaches the backend but its answer
        // waits for releaseHeld.
        f.backend().holdNext(kLedger, "POST");
        testenv::SnackLog snacks;

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        dialog->sendFirst()->click();
        // One request received and its answer held: this is the moment "during sending" at which
        // the user taps "Déconnexion".
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        // The dialog has to answer although the reply is still held; a dialog that waited for the
        // sending to finish would never get here.
        QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Deconnecter);
        if (releasedBeforeSignOut) {
            // In this row the refusal arrives after the choice is made but before the session is
            // closed, and is fully processed in that gap.
            f.backend().releaseHeld();
            queue_case::replaysEnded();
            testenv::runPostedAndDue();
        }
        // False keeps the stored work on the device, where true would erase it; the account can
        // therefore still be told of the refusal later.
        await(sign_out::signOut(false));
        // Lets the reply go after the sign-out. In the row that released it earlier, there is
        // nothing left to release.
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        testenv::runPostedAndDue();
        // Copied before signing in again, so that the check on the session message covers the
        // sign-out alone.
        const QStringList beforeSignIn = snacks.shown();

        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        const QString again = queue_case::toldByANewBar(window);
        testenv::runPostedAndDue();

        const QString all = snacks.shown().join(u" | "_s);
        // Problems are collected instead of failing at the first, so that one run reports both of
        // them.
        QStringList wrong;
        if (beforeSignIn.join(u" "_s).contains(u"session a pris fin"_s))
            wrong << u"told the session ended"_s;
        // Counts by the backend's words, captured whole by the group and used as the key. If they
        // were never shown the key is absent and value() gives 0, which fails just as 2 does.
        const int told = queue_case::timesTold(snacks.shown(), QRegularExpression(u"(Fournisseur inconnu)"_s))
                             .value(u"Fournisseur inconnu"_s);
        if (told != 1)
            wrong << u"refusal told %1 time(s)"_s.arg(told);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s) + u" — snacks: ["_s + all + u"]"_s));
    }
};

QTEST_MAIN(TstTry75apSignOutDuringSending)
#include "tst_try75ap_sign_out_during_sending.moc"
