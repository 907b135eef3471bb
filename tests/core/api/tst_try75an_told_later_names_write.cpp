#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;

// A refusal kept and told later, in another session of the account (after a
// sign-out and sign-in, or in the own session for a write made in "Voir
// comme"): the refused write has long left the queue and the lists, and the
// backend's words ("Salle déjà prise") do not say which of the user's writes
// they refuse. The snack names it, as the queue listed it, or the user
// cannot tell what to make again.
class TstTry75anToldLaterNamesWrite : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, u"Salle déjà prise"_s); });
    }
    void cleanup() {
        window.reset();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void theRefusedWriteIsNamed_data() {
        QTest::addColumn<bool>("inAView");
        QTest::newRow("après déconnexion et retour") << false;
        QTest::newRow("écriture de « Voir comme », dite dans la session propre") << true;
    }
    void theRefusedWriteIsNamed() {
        QFETCH(bool, inAView);
        if (inAView) {
            const FakeBackend::Tokens tokens = f.backend().issueTokens(u"user-x"_s);
            await(ImpersonationNotifier::instance().start(tokens.access, u"Awa Koné"_s, u"user-x"_s));
        }
        queue_case::queueReservation(u"Mariage Diallo"_s, inAView ? u"user-x"_s : QString());
        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QCOMPARE(f.backend().count(kReservations, "POST"), 1);
        if (inAView) {
            await(ImpersonationNotifier::instance().stop());
        } else {
            await(sign_out::signOut());
            write_faults::signIn(f.backend());
            queue_case::replaysEnded();
        }
        const QString told = queue_case::toldByANewBar(window);
        QVERIFY2(told.contains(u"refusée"_s), qPrintable(told));
        QVERIFY2(told.contains(u"Mariage Diallo"_s),
                 qPrintable(u"told \"%1\": which write was refused?"_s.arg(told)));
    }
};

QTEST_MAIN(TstTry75anToldLaterNamesWrite)
#include "tst_try75an_told_later_names_write.moc"
