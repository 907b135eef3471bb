#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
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
// déconnecter") and, while it goes, asks to erase the account's data: that
// waits for the sending. The backend then refuses the expense
// "Traiteur" for good (a sync bar is on the screen below). The refusal is
// said where the user looks before the data goes: the confirmation in front,
// or the dialog back in front of it. Erased with it unseen, it could never be
// told again.
class TstTry75aoEraseDuringSending : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        // The main screen the dialog opens above, its sync bar with it.
        QVERIFY(queue_case::startOnPageWithBar(f, {u"Traiteur"_s}));
    }
    void cleanup() { queue_case::stopReleasing(f); }

    void theRefusalIsSeenBeforeErasing() {
        queue_case::queueExpenses({u"Traiteur"_s});
        f.backend().holdNext(kLedger, "POST");

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        QPointer<_SignOutDialog> dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        dialog->sendFirst()->click();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        // Erasing waits for the sending: it would take what the sending is about to tell.
        auto* erase = dialog->findChild<QPushButton*>(u"effacer"_s);
        QVERIFY(erase && erase->isVisible() && !erase->isEnabled());
        QTest::mouseClick(erase, Qt::LeftButton);
        QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialog.data());

        f.backend().releaseHeld();
        QTRY_VERIFY(!dialog->sendFirst()->isBusy());
        testenv::runPosted();
        // What is in front of the user now.
        auto* front = testenv::shownOverlay<SheetScaffold>(f.nav());
        QStringList inFront;
        if (front)
            for (QLabel* label : front->findChildren<QLabel*>())
                if (label->isVisible())
                    inFront << label->text();
        QVERIFY2(inFront.join(u" "_s).contains(u"Fournisseur inconnu"_s),
                 qPrintable(
                     u"in front ("_s + (front ? front->objectName() : u"nothing"_s) + u"): "_s +
                     inFront.join(u" | "_s) + u"; refusal still kept on the device: "_s +
                     (platform::preferences().contains(QString::fromLatin1(pending_queue::kUntoldRefusalsKey))
                          ? u"yes"_s
                          : u"no"_s)));
        if (front && front != dialog)
            QTest::mouseClick(front->findChild<QPushButton*>(u"effacerEtDeconnecter"_s), Qt::LeftButton);
        else if (dialog)
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        (void)await(std::move(asking));
    }
};

QTEST_MAIN(TstTry75aoEraseDuringSending)
#include "tst_try75ao_erase_during_sending.moc"
