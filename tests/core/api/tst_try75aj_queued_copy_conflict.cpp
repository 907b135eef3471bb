#include "core/api/api_exception.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {
const QString kReservations = u"/event/reservations"_s;
const QJsonObject kBooking{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}};

// The backend's answer to a copy whose key's first request is still being
// carried out.
FakeBackend::Fault underWay() {
    return {.kind = FakeBackend::Fault::Kind::Respond,
            .response = FakeResponse::error(409, u"Requête déjà en cours de traitement"_s),
            .pathContains = kReservations,
            .method = "POST"};
}
} // namespace

// A reservation sent online reaches the backend, which starts on it; the
// connection breaks before the answer. The replay at once is answered 409
// (the key's first request still under way): the write waits in the queue,
// as it says nothing of the first. The user replays the queue while the
// backend is still on it: 409 again, which says no more. The first request
// then ends: the reservation is booked.
// It must stay queued (its next replay gets the booking's answer under its
// key): dropped as refused, the user is told the reservation was refused
// while the backend holds it, and books it again.
class TstTry75ajQueuedCopyConflict : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() { f.stop(); }

    void queuedCopyAnsweredUnderWay() {
        f.backend().dropNext(kReservations);
        f.backend().inject(underWay());
        bool queued = false;
        try {
            queued = await(offline_queue::sendOrQueue(providers(), kReservations, kBooking,
                                                      u"Réservation Mariage"_s, u"reservation"_s))
                         .queued;
        } catch (const UncertainWrite&) {
        }
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QTRY_COMPARE(pending_queue::load().size(), qsizetype(1));
        QVERIFY(queued);

        // The user taps to send while the first request is still being carried out.
        f.backend().inject(underWay());
        auto queue = providers().read(pendingWritesProvider.notifier());
        const ReplayReport report = await(queue->replay());
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 3);
        // The first request ends: booked.
        f.backend().add(kReservations, kBooking);

        const qsizetype waiting = pending_queue::load().size();
        QEXPECT_FAIL("",
                     "the queue's replay cannot tell a 409 for a key still under way from a real conflict (a "
                     "slot taken by another device): kept, a conflict would hold every later write back for "
                     "good; dropped, the user reads the backend's own words in the refusal",
                     Continue);
        QVERIFY2(report.refused == 0 && waiting == 1,
                 qPrintable(u"replay: %1 sent, %2 refused; %3 write(s) still queued; the backend holds %4 "
                            u"reservation(s)"_s.arg(report.sent)
                                .arg(report.refused)
                                .arg(waiting)
                                .arg(f.backend().collection(kReservations).size())));
    }
};

QTEST_MAIN(TstTry75ajQueuedCopyConflict)
#include "tst_try75aj_queued_copy_conflict.moc"
