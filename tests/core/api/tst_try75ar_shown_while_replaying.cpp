#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;
using queue_case::kReservations;

// The reservation "Mariage" and the expense "Carburant" wait in the queue,
// with the same id (a clock set back) or not, each with its key. The replay
// sends Mariage, then Carburant, whose answer the backend keeps back a while:
// meanwhile the queue shown still lists Carburant, which has not been dealt
// with (the sync bar counts one write waiting).
class TstTry75arShownWhileReplaying : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { queue_case::stopReleasing(f); }

    void theOneOnItsWayStaysListed_data() {
        QTest::addColumn<bool>("sameId");
        QTest::newRow("ids différents") << false;
        QTest::newRow("même id") << true;
    }
    void theOneOnItsWayStaysListed() {
        QFETCH(bool, sameId);
        const WriteOwner own{session::storeAccount(), {}};
        const PendingWrite first =
            PendingWrite::create(own, u"POST"_s, kReservations, QJsonObject{{"nomEvenement", "Mariage"}},
                                 u"Réservation Mariage"_s, u"reservation"_s);
        PendingWrite second = PendingWrite::create(own, u"POST"_s, kLedger,
                                                   QJsonObject{{"libelle", "Carburant"},
                                                               {"type", "SORTIE"},
                                                               {"montant", 25000},
                                                               {"modePaiement", "especes"}},
                                                   u"Transaction Carburant"_s, u"finance"_s);
        if (sameId)
            second.id = first.id;
        await(queue_case::queue()->enqueue(first));
        await(queue_case::queue()->enqueue(second));
        QTRY_COMPARE(providers().read(pendingCountProvider), 2);

        f.backend().holdNext(kLedger, "POST");
        QCoro::Task<ReplayReport> replaying = queue_case::queue()->replay();
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);
        QStringList shown;
        for (const PendingWrite& write : queue_case::queue()->state().valueOr({}))
            shown << write.label;
        QVERIFY2(shown == QStringList{second.label},
                 qPrintable(u"listed while Carburant is on its way: ["_s + shown.join(u", "_s) + u"]"_s));
        QCOMPARE(providers().read(pendingCountProvider), 1);
        f.backend().releaseHeld();
        const ReplayReport replayed = await(std::move(replaying));
        QCOMPARE(replayed.sent, 2);
        QCOMPARE(providers().read(pendingCountProvider), 0);
    }
};

QTEST_MAIN(TstTry75arShownWhileReplaying)
#include "tst_try75ar_shown_while_replaying.moc"
