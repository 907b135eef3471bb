#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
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

namespace {
const QString kTransactions = u"/event/finance/transactions"_s;

bool holdsLabel(const QJsonArray& items, const QString& name) {
    return std::any_of(items.begin(), items.end(), [&name](const QJsonValue& v) {
        return v.toObject().value("libelle").toString() == name;
    });
}
} // namespace

// Two tills signed in to the same account each make a write in the same
// millisecond, the second while offline. A queued write's id is the time it
// was made: the first write of a run in a millisecond gets that millisecond
// in microseconds, on every device alike, so both writes bear the same id.
// Their keys are their own: the backend carries out both.
//
// | the second till's write   | had it the first till's key, the backend answers | it would be |
// | a reservation             | the first till's reservation (201)               | told sent   |
// | a finance transaction     | key used for another request (422)               | dropped     |
class TstQueueKeysAcrossDevices : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { queue_case::start(f, {kTransactions}); }
    void cleanup() { queue_case::stopReleasing(f); }

    void twoTillsSameMillisecond_data() {
        QTest::addColumn<QString>("otherPath");
        QTest::addColumn<QString>("kind");
        QTest::newRow("une réservation") << kReservations << u"reservation"_s;
        QTest::newRow("une transaction") << kTransactions << u"finance"_s;
    }
    void twoTillsSameMillisecond() {
        QFETCH(QString, otherPath);
        QFETCH(QString, kind);
        // The first till, online: sent at once, kept on the device until its answer.
        f.backend().holdNext(kReservations, "POST");
        QCoro::Task<offline_queue::SendResult> sending = offline_queue::sendOrQueue(
            providers(), kReservations,
            QJsonObject{{"nomEvenement", "Mariage"}, {"libelle", "Mariage"}, {"espaceId", "esp-1"}},
            u"Réservation Mariage"_s, u"reservation"_s);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        const QList<PendingWrite> inFlight = pending_queue::readable(pending_queue::parse(
            platform::preferences().getString(QString::fromLatin1(pending_queue::kInFlightKey))));
        QCOMPARE(inFlight.size(), 1);
        const PendingWrite firstWrite = inFlight.first();
        f.backend().releaseHeld();
        QVERIFY(!await(std::move(sending)).queued);
        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QCOMPARE(sent.size(), 1);
        const QString firstKey = QString::fromUtf8(sent.first().header("Idempotency-Key"));
        // Nothing of the time in its key: another device cannot make it.
        QCOMPARE(firstKey, firstWrite.key);
        QVERIFY(firstKey != firstWrite.id);

        // The second till, offline, in the same millisecond: its own run's
        // first write of that millisecond gets the same id (its clock reads the same).
        PendingWrite other = PendingWrite::create(
            WriteOwner{session::storeAccount(), {}}, u"POST"_s, otherPath,
            QJsonObject{{"libelle", "Baptême"}, {"nomEvenement", "Baptême"}, {"montant", 25000}},
            u"Baptême"_s, kind);
        other.id = firstWrite.id;
        await(queue()->enqueue(other));

        // Its network comes back: the queue is replayed.
        const ReplayReport report = await(queue()->replay());
        const QJsonArray held = f.backend().collection(otherPath);
        QVERIFY2(holdsLabel(held, u"Baptême"_s),
                 qPrintable(u"the second till's write told %1 sent, %2 refused, %3 left queued; \"Baptême\" "
                            u"missing from %4 (%5 item(s))"_s.arg(report.sent)
                                .arg(report.refused)
                                .arg(providers().read(pendingCountProvider))
                                .arg(otherPath)
                                .arg(held.size())));
        QCOMPARE(report.sent, 1);
        QCOMPARE(f.backend().requestsTo(otherPath, "POST").last().header("Idempotency-Key"),
                 other.key.toUtf8());
    }
};

QTEST_MAIN(TstQueueKeysAcrossDevices)
#include "tst_queue_keys_across_devices.moc"
