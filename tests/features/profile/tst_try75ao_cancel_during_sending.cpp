#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user sends what waits first ("Envoyer puis se
// déconnecter"), then changes their mind while it goes: "Annuler". The
// sending goes on, and the backend refuses the expense "Traiteur" for good.
// The user, back on the main screen (its sync bar there, nothing left to
// send), is told of the refusal.
class TstTry75aoCancelDuringSending : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s})); }
    void cleanup() { queue_case::stopReleasing(f); }

    void theRefusalIsTold() {
        queue_case::queueExpenses({u"Traiteur"_s});
        f.backend().holdNext(kLedger, "POST");
        testenv::SnackLog snacks;

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        dialog->sendFirst()->click();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"annuler"_s), Qt::LeftButton);
        QCOMPARE(await(std::move(asking)), _SignOutDialog::Choice::Annuler);

        f.backend().releaseHeld();
        QTRY_VERIFY(queue_case::stored().isEmpty());
        (void)testenv::waitFor(
            [&snacks] { return snacks.shown().join(QString()).contains(u"Fournisseur inconnu"_s); });
        const QString told = snacks.shown().join(u" | "_s);
        QVERIFY2(told.contains(u"Fournisseur inconnu"_s),
                 qPrintable(
                     u"snacks: ["_s + told + u"]; refusal still kept untold: "_s +
                     (platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey))
                          ? u"yes"_s
                          : u"no"_s)));
    }
};

QTEST_MAIN(TstTry75aoCancelDuringSending)
#include "tst_try75ao_cancel_during_sending.moc"
