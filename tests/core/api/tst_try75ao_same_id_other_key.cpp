#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// Two queued writes with the same id (a clock set back, a device store
// restored from another) and keys of their own: the expense "Traiteur" of the
// own session, refused for good, and the expense "Carburant", never sent. A
// refusal drops the write of its id and key alone: "Carburant" stays queued,
// wherever it stands in the queue and whichever session sends it, whether the
// replay ran to its end or the program stopped right after the refusal was
// kept.
class TstTry75aoSameIdOtherKey : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {u"Traiteur"_s}, u"Fournisseur inconnu"_s);
    }
    void cleanup() { f.stop(); }

    void theOtherWriteStays_data() {
        QTest::addColumn<bool>("otherFirst");
        QTest::addColumn<QString>("otherView");
        QTest::addColumn<bool>("replayed");
        // Carburant made in a view of user-x waits for that view while the own session replays.
        QTest::newRow("rejeu, l'autre avant, dans une vue") << true << u"user-x"_s << true;
        QTest::newRow("rejeu, l'autre après, dans une vue") << false << u"user-x"_s << true;
        QTest::newRow("arrêt après le refus, l'autre avant") << true << QString() << false;
        QTest::newRow("arrêt après le refus, l'autre après") << false << QString() << false;
        QTest::newRow("arrêt après le refus, l'autre avant, dans une vue") << true << u"user-x"_s << false;
    }
    void theOtherWriteStays() {
        QFETCH(bool, otherFirst);
        QFETCH(QString, otherView);
        QFETCH(bool, replayed);
        PendingWrite refused = expense(u"Traiteur"_s, {});
        PendingWrite other = expense(u"Carburant"_s, otherView);
        other.id = refused.id;
        QVERIFY(other.key != refused.key);
        if (otherFirst) {
            await(queue_case::queue()->enqueue(other));
            await(queue_case::queue()->enqueue(refused));
        } else {
            await(queue_case::queue()->enqueue(refused));
            await(queue_case::queue()->enqueue(other));
        }
        QCOMPARE(queue_case::stored().size(), 2);

        if (replayed) {
            offline_queue::replayInBackground();
            queue_case::replaysEnded();
            QCOMPARE(f.backend().count(kLedger, "POST"), 1);
        } else {
            // What a program stopped right after keeping the refusal leaves.
            pending_queue::recordRefusal(refused, u"Fournisseur inconnu"_s);
        }

        const QList<PendingWrite> left = pending_queue::load();
        QStringList labels;
        for (const PendingWrite& write : left)
            labels << write.label;
        QVERIFY2(left.size() == 1 && left.first().key == other.key,
                 qPrintable(u"queued after the refusal: ["_s + labels.join(u", "_s) + u"]"_s));
    }
};

QTEST_MAIN(TstTry75aoSameIdOtherKey)
#include "tst_try75ao_same_id_other_key.moc"
