#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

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
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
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
};

QTEST_MAIN(TstTry75ahQueueReplaysHeld)
#include "tst_try75ah_queue_replays_held.moc"
