#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;
} // namespace

// A reservation sent at once: its first sending breaks off before the backend
// carried it out (the connection dropped), so it is replayed at once under its
// key, and that replay is answered with a refusal (the backend turns it away:
// invalid, or in conflict with what another device booked meanwhile). The
// refusal is the answer: the user is told it, nothing waits in the queue, and
// nothing is shown as waiting to be sent.
class TstTry75adReplayAtOnceRefused : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    std::shared_ptr<OfflineQueueNotifier> queue() {
        return providers().read(pendingWritesProvider.notifier());
    }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() { f.stop(); }

    // | the replay at once         | the user is told | in the queue |
    // | answered                    | created          | nothing      |
    // | refused 400                 | the refusal      | nothing      |
    // | refused 409                 | the refusal      | nothing      |
    void aReplayAtOnceRefused_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("répondue") << 0;
        QTest::newRow("refusée (400)") << 400;
        QTest::newRow("refusée (409)") << 409;
    }
    void aReplayAtOnceRefused() {
        QFETCH(int, status);
        f.backend().dropNext(kReservations);
        if (status != 0)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(status, u"Créneau déjà réservé"_s),
                                .pathContains = kReservations,
                                .method = "POST"});
        int told = 0;
        bool queued = false;
        try {
            queued = await(offline_queue::sendOrQueue(
                               providers(), kReservations,
                               QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}},
                               u"Réservation Mariage"_s, u"reservation"_s))
                         .queued;
        } catch (const ApiException& e) {
            told = e.statusCode();
        }
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        const int waiting = int(pending_queue::load().size());
        QVERIFY2(told == status && !queued && waiting == 0,
                 qPrintable(u"the replay at once refused %1: told %2, queued %3, %4 write(s) waiting, %5 "
                            u"reservation(s) held"_s.arg(status)
                                .arg(told)
                                .arg(queued ? u"yes"_s : u"no"_s)
                                .arg(waiting)
                                .arg(f.backend().collection(kReservations).size())));
    }
};

QTEST_MAIN(TstTry75adReplayAtOnceRefused)
#include "tst_try75ad_replay_at_once_refused.moc"
