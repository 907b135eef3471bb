#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/device_store.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::queue;

// Replays of the offline queue that must carry each write out once and say so.
class TstTry75ahQueueReplaysHeld : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { queue_case::start(f); }
    void cleanup() { f.stop(); }

    // A queued reservation carried out, its connection closed unanswered; the
    // network layer's own resend meets an expired token (401). The write stays
    // queued, the next replay renews and gets the first answer: one held.
    void resendTurnedAwayStaysQueued() {
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        auto* once = new QObject(&f.backend());
        connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
            if (r.method == "POST" && r.path.contains(kReservations)) {
                f.backend().expireAccessTokens();
                once->deleteLater();
            }
        });
        f.backend().closeUnansweredNext(kReservations);
        const ReplayReport first = await(queue()->replay());
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QVERIFY(first.stoppedBy);
        QCOMPARE(first.refused, 0);
        QCOMPARE(providers().read(pendingCountProvider), 1);
        const ReplayReport second = await(queue()->replay());
        QCOMPARE(second.sent, 1);
        QCOMPARE(providers().read(pendingCountProvider), 0);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
    }

    // The network comes back and the user taps the bar at once: two replays
    // at the same time send each write once.
    void twoReplaysAtOnceSendEachOnce() {
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        QVERIFY(queue_case::queueOffline(f, u"Baptême"_s));
        QCoro::Task<ReplayReport> background = queue()->replay();
        QCoro::Task<ReplayReport> tapped = queue()->replay();
        const ReplayReport a = await(std::move(background));
        const ReplayReport b = await(std::move(tapped));
        QCOMPARE(a.sent + b.sent, 2);
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QCOMPARE(f.backend().collection(kReservations).size(), 2);
        QCOMPARE(providers().read(pendingCountProvider), 0);
    }

    // The user signs out while a queued reservation is on its way (carried
    // out, its answer not back yet), then signs back in: it waits for the
    // account, goes again under its key at the sign-in, and is held once.
    void signedOutDuringTheReplay() {
        write_faults::begin(f.backend(), u"signout"_s);
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        const ReplayReport cut = await(std::move(replaying));
        QCOMPARE(cut.sent, 0);
        QCOMPARE(pending_queue::heldCount(), 0); // set aside with the account's values

        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        QTRY_COMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QTRY_VERIFY(pending_queue::load().isEmpty());
        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QCOMPARE(sent.last().header("Idempotency-Key"), sent.first().header("Idempotency-Key"));
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
    }

    // The program is killed while the queue drains: the first reservation
    // answered, the second carried out and its answer not back. At the next
    // start the first is not sent again, the second goes under its key: both
    // held once.
    void killedDuringTheReplay() {
        write_faults::begin(f.backend(), u"signout"_s);
        const QString other = u"/event/a"_s;
        f.backend().setCollection(other, {});
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        queue_case::setOffline(f, true);
        await(queue()->enqueue(PendingWrite::create(WriteOwner{session::storeAccount(), {}}, u"POST"_s, other,
                                                    QJsonObject{{"nom", "x"}}, u"Autre"_s, u"autre"_s)));
        queue_case::setOffline(f, false);
        f.backend().holdNext(other, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();

        // The killed program's own run ends here; the device starts again.
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        (void)await(std::move(replaying));
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
        platform::setPreferences(std::move(disk));
        f.restartProviders();

        (void)await(queue()->replay());
        QVERIFY(pending_queue::load().isEmpty());
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 1);
        const QList<FakeRequest> again = f.backend().requestsTo(other, "POST");
        QVERIFY(again.size() >= 2);
        QCOMPARE(again.last().header("Idempotency-Key"), again.first().header("Idempotency-Key"));
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        QCOMPARE(f.backend().collection(other).size(), 1);
    }
};

QTEST_MAIN(TstTry75ahQueueReplaysHeld)
#include "tst_try75ah_queue_replays_held.moc"
