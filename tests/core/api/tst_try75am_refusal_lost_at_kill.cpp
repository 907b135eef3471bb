#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::kSpaces;

// A background replay drops a write the backend refused, and keeps what it
// dropped to tell once it ends. The next write's answer never comes: the
// program is killed (or closed) on its way. The refused write has left the
// stored queue for good; at the next start nothing may let it go unsaid.
class TstTry75amRefusalLostAtKill : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

    // The account's own replay, nobody waiting: a reservation refused and
    // dropped, then a space whose answer the backend holds.
    void replayRefusedThenHeld() {
        queue_case::queueReservation(u"Mariage"_s);
        queue_case::queueSpace();
        f.backend().route("POST", kReservations,
                          [](const FakeRequest&) { return FakeResponse::error(422, "Espace déjà réservé"); });
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kSpaces, .method = "POST"});
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);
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
        f.backend().releaseHeld();
        queue_case::replaysEnded();
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    // The sync bar is on screen and listening while the replay runs.
    void refusalToldAfterTheKill() {
        queue_case::barShown(window);

        replayRefusedThenHeld();
        // The refused reservation has left the stored queue already.
        QCOMPARE(providers().read(pendingCountProvider), 1);

        // Killed here: the held answer never comes back to this run.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 1);

        // The next start, on what the killed run left on the device. What the
        // killed run still held in memory (its replay cut by the new session,
        // told to its own screen) dies with its window.
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        queue_case::replaysEnded();
        window.reset();
        platform::setPreferences(std::move(disk));
        f.restartProviders();
        QCOMPARE(pending_queue::load().size(), 1); // only the space waits

        const QString text = toldByANewBar();
        QVERIFY2(text.contains(u"refusée(s)"_s) && text.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"the first sync bar after the restart told: \""_s + text + u"\""_s));
    }

    // A "Voir comme" replays its writes with nobody waiting: the first is
    // refused and dropped, the view's token is refused on the next. Whichever
    // session the user is in afterwards, its first sync bar tells the dropped
    // write.
    void viewEndedOnRefusedToken() {
        const FakeBackend::Tokens view = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(view.access, u"Awa Koné"_s, u"user-x"_s));
        queue_case::queueReservation(u"Mariage"_s, u"user-x"_s);
        queue_case::queueSpace(u"user-x"_s);
        FakeBackend& backend = f.backend();
        const QString access = view.access;
        backend.route("POST", kReservations, [&backend, access](const FakeRequest&) {
            backend.revokeAccess(access); // the view's token is refused from now on
            return FakeResponse::error(422, "Espace déjà réservé");
        });
        offline_queue::replayInBackground();
        QTRY_COMPARE(backend.requestsTo(kReservations, "POST").size(), 1);
        // The view ends on its refused token: the replay has stopped.
        QTRY_VERIFY(!ImpersonationNotifier::instance().viewed());
        QCOMPARE(backend.collection(kSpaces).size(), 0);

        // The space, turned away before anything was written, waits for a
        // view of that account, never said maybe received.
        const QList<PendingWrite> waiting = providers().read(writesWaitingForAViewProvider);
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!pending_queue::maybeReceived().contains(waiting.first().id));

        const QString text = toldByANewBar();
        QVERIFY2(text.contains(u"refusée(s)"_s) && text.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"still viewing: %1; the first sync bar told: \""_s.arg(
                                ImpersonationNotifier::instance().viewed().has_value()) +
                            text + u"\""_s));
    }

    // The account's replay is cut by its sign-out; another account signs in on
    // the device, then the first one again: the refusal is told to the first
    // account only, once.
    void toldToItsAccountOnly() {
        replayRefusedThenHeld();
        await(sign_out::signOut());
        f.backend().releaseHeld();
        queue_case::replaysEnded();

        const FakeBackend::Tokens other = f.backend().issueTokens(u"user-b"_s);
        await(session::openSession(u"bob@ex.ci"_s, other.access, other.refresh));
        queue_case::replaysEnded();
        const QString toOther = toldByANewBar();
        QVERIFY2(!toOther.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"told to another account: "_s + toOther));
        window.reset();
        await(sign_out::signOut());

        write_faults::signIn(f.backend());
        queue_case::replaysEnded();
        const QString toOwner = toldByANewBar();
        QVERIFY2(toOwner.contains(u"Espace déjà réservé"_s),
                 qPrintable(u"told to its account: "_s + toOwner));
        window.reset();
        queue_case::replaysEnded();
        const QString again = toldByANewBar();
        QVERIFY2(!again.contains(u"Espace déjà réservé"_s), qPrintable(u"told again: "_s + again));
    }

    // A view's replay cut by the view's end while the backend carries out its
    // write: back in the administrator's session, the write waits for a view
    // of that account, said maybe received.
    void viewReplayCutAfterItLanded() {
        const FakeBackend::Tokens view = f.backend().issueTokens(u"user-x"_s);
        await(ImpersonationNotifier::instance().start(view.access, u"Awa Koné"_s, u"user-x"_s));
        queue_case::queueSpace(u"user-x"_s);
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kSpaces, .method = "POST"});
        offline_queue::replayInBackground();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        await(ImpersonationNotifier::instance().stop());
        f.backend().releaseHeld();
        QTRY_COMPARE(f.backend().collection(kSpaces).size(), 1);

        const QList<PendingWrite> waiting = providers().read(writesWaitingForAViewProvider);
        QCOMPARE(waiting.size(), 1);
        QVERIFY(pending_queue::maybeReceived().contains(waiting.first().id));
    }
};

QTEST_MAIN(TstTry75amRefusalLostAtKill)
#include "tst_try75am_refusal_lost_at_kill.moc"
