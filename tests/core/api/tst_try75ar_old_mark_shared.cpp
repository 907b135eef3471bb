#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;
using queue_case::kReservations;

// An earlier version's device: the reservation "Mariage", sent at once, lost
// its answer; that version marked it maybe received by its id alone, and it
// waits in the queue. After the upgrade, the clock set back, the expense
// "Carburant" takes the same id (a key of its own) and is queued offline. One
// replay: Mariage is carried out, then Carburant is carried out too but its
// answer is lost (or the backend fails with a 500 after writing). Carburant
// may be on the backend: the sign-out dialog says so, never that it has not
// been sent yet.
class TstTry75arOldMarkShared : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void theSecondStaysMaybeReceived_data() {
        QTest::addColumn<bool>("failedAfterWriting");
        QTest::newRow("réponse perdue") << false;
        QTest::newRow("500 après écriture") << true;
    }
    void theSecondStaysMaybeReceived() {
        QFETCH(bool, failedAfterWriting);
        const WriteOwner own{session::storeAccount(), {}};
        const PendingWrite first =
            PendingWrite::create(own, u"POST"_s, kReservations, QJsonObject{{"nomEvenement", "Mariage"}},
                                 u"Réservation Mariage"_s, u"reservation"_s);
        PendingWrite second = queue_case::expense(u"Carburant"_s);
        second.id = first.id;
        await(queue_case::queue()->enqueue(first));
        // The earlier version's mark of Mariage, by id alone.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kMaybeReceivedKey),
                                          *pending_queue::serialise(QJsonArray{first.id}));
        await(queue_case::queue()->enqueue(second));

        if (failedAfterWriting)
            f.backend().landThenFailNext(500, kLedger);
        else
            f.backend().loseAnswerNext(kLedger);
        const ReplayReport replayed = await(queue_case::queue()->replay());
        QCOMPARE(replayed.sent, 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(pending_queue::load().size(), 1);

        const offline_queue::Held held = offline_queue::held();
        const QString said = sign_out::unsentText(sign_out::heldOnDevice(providers()));
        QVERIFY2(held.hereMaybeReceived == 1 && !said.contains(u"n'a pas encore été envoyée"_s),
                 qPrintable(u"marked %1; the sign-out says \"%2\""_s.arg(held.hereMaybeReceived).arg(said)));
    }
};

QTEST_MAIN(TstTry75arOldMarkShared)
#include "tst_try75ar_old_mark_shared.moc"
