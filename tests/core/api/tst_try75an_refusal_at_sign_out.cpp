#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Signing out, the user first sends what waits ("Envoyer d'abord"): the
// queue's replay records one expense and the backend refuses the other for
// good, which leaves the queue. Nothing waits any more, and the dialog signs
// out at once. The sync bar of the main screen is on screen all along. The
// refused expense must be told at some point: before the account's values
// leave the device, or, set aside with them, at the account's next sign-in.
// Erased ("Effacer"), it can only be told before.
class TstTry75anRefusalAtSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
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
        queue_case::barShown(window);
        testenv::runPosted();

        testenv::SnackLog log;
        const sign_out::UnsentWork left = await(sign_out::sendUnsentWork(providers()));
        QCOMPARE(f.backend().count(kLedger, "POST"), 2);
        QVERIFY(!left.sendable());
        testenv::runPosted();
        const QStringList beforeSignOut = log.shown();

        await(sign_out::signOut(erase));
        window.reset();
        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        queue_case::toldByANewBar(window);

        const QString told = log.shown().join(u" | "_s);
        QVERIFY2(
            told.contains(u"Fournisseur inconnu"_s),
            qPrintable(u"before the sign-out: [%1]; in all: [%2]"_s.arg(beforeSignOut.join(u" | "_s), told)));
    }
};

QTEST_MAIN(TstTry75anRefusalAtSignOut)
#include "tst_try75an_refusal_at_sign_out.moc"
