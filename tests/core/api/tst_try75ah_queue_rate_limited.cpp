#include "core/api/api_client.h"
#include "core/api/api_exception.h"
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

// A reservation waits in the offline queue; the network comes back and the
// queue is replayed, but the backend turns the replay away before it looks at
// its key: a rate limit (429). Nothing was carried out, and a later replay
// would pass: the write must stay queued, never dropped as refused for good.
//
// | how it was queued                                   | replay answered | then           | held |
// | made offline, never sent                            | 429             | replayed again | 1    |
// | sent at once, cut before carried out, replay at once 429 | 429        | replayed again | 1    |
class TstTry75ahQueueRateLimited : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    void tooManyRequestsNext() {
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(429, u"Trop de requêtes"_s),
                            .pathContains = kReservations,
                            .method = "POST"});
    }

private slots:
    void init() { queue_case::start(f); }
    void cleanup() { f.stop(); }

    void replayTurnedAwayByARateLimit_data() {
        QTest::addColumn<bool>("madeOffline");
        QTest::newRow("faite hors-ligne, rejouée: 429") << true;
        QTest::newRow("coupée avant traitement, rejeu immédiat 429, rejouée: 429") << false;
    }
    void replayTurnedAwayByARateLimit() {
        QFETCH(bool, madeOffline);
        const QJsonObject body{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}, {"montantTotal", 150000}};
        if (madeOffline) {
            queue_case::setOffline(f, true);
        } else {
            // Cut before the backend carried it out; its replay at once meets the rate limit.
            f.backend().dropNext(kReservations);
            tooManyRequestsNext();
        }
        const offline_queue::SendResult sent = await(offline_queue::sendOrQueue(
            providers(), kReservations, body, u"Réservation Mariage"_s, u"reservation"_s));
        QVERIFY(sent.queued);
        QCOMPARE(providers().read(pendingCountProvider), 1);
        queue_case::setOffline(f, false);

        // The network is back: the replay is turned away by the rate limit.
        tooManyRequestsNext();
        const ReplayReport turnedAway = await(queue()->replay());
        const int waiting = providers().read(pendingCountProvider);
        // A moment later the replay passes.
        const ReplayReport later = await(queue()->replay());
        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(
            waiting == 1 && held == 1,
            qPrintable(u"replay answered 429: told %1 sent, %2 refused; %3 write(s) left queued; "
                       u"the next replay sent %4; the backend holds %5 reservation(s)"_s.arg(turnedAway.sent)
                           .arg(turnedAway.refused)
                           .arg(waiting)
                           .arg(later.sent)
                           .arg(held)));
    }
};

QTEST_MAIN(TstTry75ahQueueRateLimited)
#include "tst_try75ah_queue_rate_limited.moc"
