#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// Two expenses with the same id (a clock set back): "Traiteur" waits in the
// queue, never sent; "Carburant" was on its way when the program stopped.
// After the restart, only Carburant may have reached the backend: Traiteur
// is not counted among the writes the backend may hold already (the sign-out
// dialog's "incertaines"), whether the keys are there or not (an earlier
// version's writes, without one).
class TstTry75aqSameIdMaybeReceived : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() { f.stop(); }

    void onlyTheOneLeftInFlightIsUncertain_data() {
        QTest::addColumn<bool>("queuedHasKey");
        QTest::newRow("avec clé") << true;
        QTest::newRow("file d'une version sans clé") << false;
    }
    void onlyTheOneLeftInFlightIsUncertain() {
        QFETCH(bool, queuedHasKey);
        PendingWrite queued = expense(u"Traiteur"_s);
        PendingWrite sending = expense(u"Carburant"_s);
        sending.id = queued.id;
        if (!queuedHasKey)
            queued.key.clear();
        await(queue_case::queue()->enqueue(queued));
        // What the stopped program left: the write in flight, nobody sending it.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey),
                                          *pending_queue::serialise(QJsonArray{sending.toJson()}));

        QCOMPARE(pending_queue::load().size(), 2);
        const offline_queue::Held counted = offline_queue::held();
        QCOMPARE(counted.here, 2);
        QCOMPARE(counted.hereMaybeReceived, 1);
    }
};

QTEST_MAIN(TstTry75aqSameIdMaybeReceived)
#include "tst_try75aq_same_id_maybe_received.moc"
