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

// The expense "Carburant", sent at once, its answers lost: queued, and the
// program killed before its record in flight went, so the device holds it
// twice, in the queue and in flight. One of the two copies is damaged in one
// field (a hand edit, a disk fault): its "cle" or "vue" null, empty or of
// another kind. At the next start the expense is carried out once, under the
// session it was made in, whichever copy the queue keeps.
class TstTry75arDamagedInFlightCopy : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void carriedOutOnce_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("queuedCopyDamaged");
        QTest::newRow("en cours : cle null") << u"cle"_s << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("en cours : cle vide") << u"cle"_s << QJsonValue(QString()) << false;
        QTest::newRow("en cours : cle nombre") << u"cle"_s << QJsonValue(7) << false;
        QTest::newRow("en cours : vue null") << u"vue"_s << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("file : cle null") << u"cle"_s << QJsonValue(QJsonValue::Null) << true;
    }
    void carriedOutOnce() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(bool, queuedCopyDamaged);
        const PendingWrite write = queue_case::expense(u"Carburant"_s);
        QJsonObject damaged = write.toJson();
        damaged.insert(field, value);
        const QJsonObject queued = queuedCopyDamaged ? damaged : write.toJson();
        const QJsonObject inFlight = queuedCopyDamaged ? write.toJson() : damaged;
        // What the killed program left.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kKey),
                                          *pending_queue::serialise(QJsonArray{queued}));
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey),
                                          *pending_queue::serialise(QJsonArray{inFlight}));
        f.restartProviders();

        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QVERIFY2(
            f.backend().collection(kLedger).size() == 1,
            qPrintable(u"carried out %1 times; still queued %2"_s.arg(f.backend().collection(kLedger).size())
                           .arg(pending_queue::load().size())));
    }
};

QTEST_MAIN(TstTry75arDamagedInFlightCopy)
#include "tst_try75ar_damaged_in_flight_copy.moc"
