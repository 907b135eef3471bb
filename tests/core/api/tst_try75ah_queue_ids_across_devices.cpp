#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;

bool holdsEvent(const QJsonArray& items, const QString& name) {
    return std::any_of(items.begin(), items.end(), [&name](const QJsonValue& v) {
        return v.toObject().value("nomEvenement").toString() == name;
    });
}
} // namespace

// Two tills signed in to the same account each make a reservation in the
// same millisecond, the second while offline. A queued write's key is its id,
// the time it was made: the first write of a run in a millisecond gets that
// millisecond in microseconds, on every device alike. When the second till's
// queue is replayed, the backend finds the first till's key (the same caller)
// and answers with the first reservation: the second is told sent, and never
// made.
class TstTry75ahQueueIdsAcrossDevices : public QObject {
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

    void twoTillsSameMillisecond() {
        // The first till, online: sent at once under its write's id.
        const offline_queue::SendResult first = await(offline_queue::sendOrQueue(
            providers(), kReservations, QJsonObject{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}},
            u"Réservation Mariage"_s, u"reservation"_s));
        QVERIFY(!first.queued);
        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QCOMPARE(sent.size(), 1);
        const QString firstKey = QString::fromUtf8(sent.first().header("Idempotency-Key"));
        // The run's first write: its millisecond in microseconds, nothing of the device in it.
        QVERIFY2(firstKey.toLongLong() % 1000 == 0, qPrintable(firstKey));

        // The second till, offline, in the same millisecond: its own run's
        // first write of that millisecond gets the same id (its clock reads the same).
        PendingWrite other =
            PendingWrite::create(WriteOwner{session::storeAccount(), {}}, u"POST"_s, kReservations,
                                 QJsonObject{{"nomEvenement", "Baptême"}, {"espaceId", "esp-2"}},
                                 u"Réservation Baptême"_s, u"reservation"_s);
        other.id = firstKey;
        await(queue()->enqueue(other));

        // Its network comes back: the queue is replayed.
        const ReplayReport report = await(queue()->replay());
        const QJsonArray held = f.backend().collection(kReservations);
        QVERIFY2(held.size() == 2 && holdsEvent(held, u"Baptême"_s),
                 qPrintable(u"the second till's reservation told %1 sent, %2 refused; the backend holds %3 "
                            u"reservation(s), \"Baptême\" %4"_s.arg(report.sent)
                                .arg(report.refused)
                                .arg(held.size())
                                .arg(holdsEvent(held, u"Baptême"_s) ? u"among them"_s : u"missing"_s)));
    }
};

QTEST_MAIN(TstTry75ahQueueIdsAcrossDevices)
#include "tst_try75ah_queue_ids_across_devices.moc"
