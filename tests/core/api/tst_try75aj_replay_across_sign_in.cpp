#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kReservations;
using queue_case::queue;

// Two writes wait in the queue: a reservation, then a supplier's record. The
// queue drains: the reservation is answered, the record carried out and its
// answer not back yet when the user signs out; the user signs back in.
// The reservation is never sent again, the record goes once more under its
// key; each held once, nothing left waiting nor shown waiting.
class TstTry75ajReplayAcrossSignIn : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kReservations, {});
    }
    void cleanup() { f.stop(); }

    void signedOutBetweenTwoWrites() {
        write_faults::begin(f.backend(), u"signout"_s);
        const QString other = u"/event/fournisseurs"_s;
        f.backend().setCollection(other, {});
        QVERIFY(queue_case::queueOffline(f, u"Mariage"_s));
        queue_case::setOffline(f, true);
        await(queue()->enqueue(PendingWrite::create(WriteOwner{session::storeAccount(), {}}, u"POST"_s, other,
                                                    QJsonObject{{"nom", "Sono Plus"}}, u"Fournisseur"_s,
                                                    u"fournisseur"_s)));
        queue_case::setOffline(f, false);
        QCOMPARE(providers().read(pendingCountProvider), 2);
        f.backend().holdNext(other, "POST");
        QCoro::Task<ReplayReport> replaying = queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(providers().read(pendingCountProvider), 1);

        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        (void)await(std::move(replaying));
        write_faults::signIn(f.backend());

        QTRY_VERIFY(pending_queue::load().isEmpty());
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        const QList<FakeRequest> again = f.backend().requestsTo(other, "POST");
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 1);
        QVERIFY(again.size() >= 2);
        QCOMPARE(again.last().header("Idempotency-Key"), again.first().header("Idempotency-Key"));
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        QCOMPARE(f.backend().collection(other).size(), 1);
    }
};

QTEST_MAIN(TstTry75ajReplayAcrossSignIn)
#include "tst_try75aj_replay_across_sign_in.moc"
