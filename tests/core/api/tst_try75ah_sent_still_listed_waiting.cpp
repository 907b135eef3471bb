#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::queue;

namespace {
const QString kOther = u"/event/a"_s;
} // namespace

// Two writes wait offline: the reservation "Mariage", then another write.
// The network comes back and the queue is replayed: "Mariage" is carried out,
// and the next write's answer is slow to come (a busy backend, up to its
// deadline). The reservations list read meanwhile holds "Mariage" twice: the
// backend's, and the queued copy "à synchroniser", with its amount; the count
// of waiting writes still says 2. The queue is published only once the whole
// replay ends.
class TstTry75ahSentStillListedWaiting : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { queue_case::start(f, {kOther}); }
    void cleanup() { queue_case::stopReleasing(f); }

    void sentWriteListedOnceWhileTheReplayGoesOn() {
        queue_case::setOffline(f, true);
        const offline_queue::SendResult made = await(offline_queue::sendOrQueue(
            providers(), kReservations,
            QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}, {"montantTotal", 150000}},
            u"Réservation Mariage"_s, u"reservation"_s));
        QVERIFY(made.queued);
        await(queue()->enqueue(
            PendingWrite::create(u"POST"_s, kOther, QJsonObject{{"nom", "x"}}, u"Autre"_s, u"autre"_s)));
        QCOMPARE(providers().read(pendingCountProvider), 2);

        queue_case::setOffline(f, false);
        f.backend().holdNext(kOther, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().count(kOther, "POST"), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);

        // The list, read while the second write's answer has not come.
        const QList<ReservationRecord> rows =
            await(providers().readFuture(reservationsProvider(std::nullopt)));
        const auto mariage = std::count_if(rows.begin(), rows.end(), [](const ReservationRecord& r) {
            return r.nomEvenement == u"Mariage"_s;
        });
        const auto waiting = std::count_if(rows.begin(), rows.end(), [](const ReservationRecord& r) {
            return r.nomEvenement == u"Mariage"_s && r.pending;
        });
        const int count = providers().read(pendingCountProvider);
        f.backend().releaseHeld();
        await(std::move(replaying));
        QVERIFY2(
            mariage == 1 && count == 1,
            qPrintable(u"\"Mariage\" carried out, the next write still on its way: listed %1 time(s) (%2 "
                       u"as waiting), %3 write(s) said waiting"_s.arg(mariage)
                           .arg(waiting)
                           .arg(count)));
    }
};

QTEST_MAIN(TstTry75ahSentStillListedWaiting)
#include "tst_try75ah_sent_still_listed_waiting.moc"
