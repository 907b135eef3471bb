#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user first sends what waits ("Envoyer puis se
// déconnecter"): the queue's replay records one expense and the backend
// refuses the other for good, which leaves the queue. Nothing waits any more.
// The refused expense must be told before the account's values leave the
// device (erased, "Effacer", it could never be told after), and, told there,
// not again at the account's next sign-in.
class TstTry75anRefusalAtSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        f.nav()->push(new QWidget); // the page the dialogs open above
        QVERIFY(f.show());
    }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void theRefusalIsTold_data() {
        QTest::addColumn<bool>("erase");
        QTest::newRow("Effacer") << true;
        QTest::newRow("Déconnexion, puis retour du compte") << false;
    }
    void theRefusalIsTold() {
        QFETCH(bool, erase);
        queue_case::queueExpenses({u"Traiteur"_s, u"Carburant"_s});
        queue_case::ledgerAnswering(f.backend(), {u"Traiteur"_s}, u"Fournisseur inconnu"_s);

        QCoro::Task<_SignOutDialog::Choice> asking =
            _SignOutDialog::ask(await(sign_out::unsentWork(providers())));
        auto* dialog = testenv::overlayOf<_SignOutDialog>(f.nav());
        QVERIFY(dialog);
        dialog->sendFirst()->click();
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 2);
        // The dialog stays, and says it before the user chooses again.
        auto* refused = dialog->findChild<QLabel*>(u"refusees"_s);
        QVERIFY(refused);
        QTRY_VERIFY(refused->isVisible());
        const QString said = refused->text().replace(u'\n', u' '); // its lines, as one text
        QVERIFY2(said.contains(u"Fournisseur inconnu"_s) && said.contains(u"Transaction Traiteur"_s),
                 qPrintable(said));
        QCOMPARE(testenv::shownOverlay<_SignOutDialog>(f.nav()), dialog);
        testenv::grabAtSizes(dialog->window(), u"deconnexion_refusee"_s, {QSize(600, 720), QSize(860, 560)});

        if (erase) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"effacer"_s), Qt::LeftButton);
            auto* confirm = testenv::overlayOf<SheetScaffold>(f.nav());
            QVERIFY(confirm && confirm != dialog);
            QTest::mouseClick(confirm->findChild<QPushButton*>(u"effacerEtDeconnecter"_s), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"deconnexion"_s), Qt::LeftButton);
        }
        const _SignOutDialog::Choice choice = await(std::move(asking));
        QCOMPARE(choice, erase ? _SignOutDialog::Choice::Effacer : _SignOutDialog::Choice::Deconnecter);
        await(sign_out::signOut(erase));

        // Told once: the account's next session does not tell it again.
        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        const QString again = queue_case::toldByANewBar(window);
        QVERIFY2(!again.contains(u"Fournisseur inconnu"_s), qPrintable(again));
    }
};

QTEST_MAIN(TstTry75anRefusalAtSignOut)
#include "tst_try75an_refusal_at_sign_out.moc"
