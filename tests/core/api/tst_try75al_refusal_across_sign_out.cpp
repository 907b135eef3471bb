#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::kSpaces;

// A replay nobody waits for drops a write the backend refused, and the session
// moves while the next write's answer is on its way. The refused write has
// left the queue: its account's own session must tell it (the same account
// signed in again), and a "Voir comme" of another account must not.
class TstTry75alRefusalAcrossSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // The refused write dropped by a replay nobody waits for, the next one's
    // answer held by the backend.
    void replayHeldAfterARefusal() {
        queue_case::queueReservation(u"refusée"_s);
        queue_case::queueSpace();
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, "Espace déjà réservé"); });
        // The second write is carried out; its answer comes after the session moved.
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kSpaces, .method = "POST"});

        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(providers().read(pendingCountProvider), 1);
    }

    QString toldByANewBar() { return queue_case::toldByANewBar(window); }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kReservations, {});
        f.backend().setCollection(kSpaces, {});
    }
    void cleanup() {
        window.reset();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void refusalToldOnReturn() {
        replayHeldAfterARefusal();
        await(sign_out::signOut());
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        write_faults::signIn(f.backend());
        queue_case::replaysEnded();

        const QString text = toldByANewBar();
        QVERIFY2(text.contains(u"refusée(s)"_s) && text.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"the sync bar told: \""_s + text + u"\""_s));
    }
    // "Voir comme" opened while the administrator's replay waits for its
    // answer: the view's first sync bar is not the administrator's session and
    // must not tell the administrator's refused write inside the viewed account.
    void refusalNotToldInAView() {
        replayHeldAfterARefusal();
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(tokens.access, u"Awa Koné"_s, u"user-x"_s));
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        const QString text = toldByANewBar();
        QVERIFY2(!text.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"the view's sync bar told: \""_s + text + u"\""_s));
    }
};

QTEST_MAIN(TstTry75alRefusalAcrossSignOut)
#include "tst_try75al_refusal_across_sign_out.moc"
