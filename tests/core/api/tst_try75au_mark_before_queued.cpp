#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// The expense "Carburant" sent at once, both its answers lost: marked maybe
// received, then queued. The queue shown was dropped meanwhile (a session's
// screen rebuilt), so the queue is read again between the mark and the
// write's joining the queue, while the device holds it only in flight. The
// device may also hold a mark of a write gone long ago, or an earlier
// version's mark by id of nothing. The expense must stay said maybe received,
// queued once, and carried out once.
class TstTry75auMarkBeforeQueued : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void markKept_data() {
        QTest::addColumn<QJsonArray>("marksBefore");
        QTest::newRow("aucune marque") << QJsonArray{};
        QTest::newRow("marque d'une écriture partie") << QJsonArray{u"1600000000000000\nk-partie"_s};
        QTest::newRow("marque par id de rien") << QJsonArray{u"1600000000000000"_s};
    }
    void markKept() {
        QFETCH(QJsonArray, marksBefore);
        if (!marksBefore.isEmpty())
            platform::preferences().setString(QString::fromLatin1(pending_queue::kMaybeReceivedKey),
                                              *pending_queue::serialise(marksBefore));
        (void)queue_case::queue(); // built
        f.backend().loseAnswerNext(kLedger, 2);
        QCoro::Task<offline_queue::SendResult> sending =
            offline_queue::sendOrQueue(providers(), kLedger,
                                       QJsonObject{{"libelle", "Carburant"},
                                                   {"type", "SORTIE"},
                                                   {"montant", 25000},
                                                   {"modePaiement", "especes"}},
                                       u"Transaction Carburant"_s, u"finance"_s);
        providers().invalidate(pendingWritesProvider);
        const offline_queue::SendResult result = await(std::move(sending));
        QVERIFY(result.queued);

        const QList<PendingWrite> queued = pending_queue::load();
        QCOMPARE(queued.size(), 1);
        QVERIFY2(pending_queue::maybeReceived().contains(queued.first()) &&
                     offline_queue::held().hereMaybeReceived == 1,
                 qPrintable(u"marks left: %1"_s.arg(
                     platform::preferences()
                         .getString(QString::fromLatin1(pending_queue::kMaybeReceivedKey))
                         .value_or(u"none"_s))));
        QCOMPARE(await(queue_case::queue()->future()).size(), 1);
        queue_case::replaysEnded();
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QVERIFY(pending_queue::load().isEmpty());
        QVERIFY(!platform::preferences().contains(QString::fromLatin1(pending_queue::kMaybeReceivedKey)));
    }
};

QTEST_MAIN(TstTry75auMarkBeforeQueued)
#include "tst_try75au_mark_before_queued.moc"
