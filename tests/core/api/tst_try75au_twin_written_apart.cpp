#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// The expense "Carburant", its answers lost, queued; the program killed before
// its record in flight went. One copy lost its key, and its text was written
// again apart (a hand edit, a repair tool): its fields in another order, the
// amount 25000.0 rather than 25000. It is the same write: carried out once.
class TstTry75auTwinWrittenApart : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() { f.stop(); }

    void carriedOutOnce_data() {
        QTest::addColumn<bool>("queuedCopyKeyless");
        QTest::addColumn<QString>("amount");
        QTest::newRow("en cours sans clé, même montant") << false << u"25000"_s;
        QTest::newRow("en cours sans clé, 25000.0") << false << u"25000.0"_s;
        QTest::newRow("file sans clé, 25000.0") << true << u"25000.0"_s;
        QTest::newRow("file sans clé, 2.5e4") << true << u"2.5e4"_s;
    }
    void carriedOutOnce() {
        QFETCH(bool, queuedCopyKeyless);
        QFETCH(QString, amount);
        const PendingWrite write = queue_case::expense(u"Carburant"_s);
        QJsonObject bare = write.toJson();
        bare.remove(u"cle"_s);
        bare.remove(u"body"_s);
        // Written apart: the body last, its amount as that writer put it.
        QString text = QString::fromUtf8(QJsonDocument(bare).toJson(QJsonDocument::Compact));
        text.chop(1);
        text += uR"(,"body":{"type":"SORTIE","modePaiement":"especes","montant":%1,"libelle":"Carburant"}})"_s
                    .arg(amount);
        const QString keyed = QString::fromUtf8(QJsonDocument(write.toJson()).toJson(QJsonDocument::Compact));
        platform::preferences().setString(QString::fromLatin1(pending_queue::kKey),
                                          u"["_s + (queuedCopyKeyless ? text : keyed) + u"]"_s);
        platform::preferences().setString(QString::fromLatin1(pending_queue::kInFlightKey),
                                          u"["_s + (queuedCopyKeyless ? keyed : text) + u"]"_s);
        f.restartProviders();

        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        QVERIFY2(f.backend().collection(kLedger).size() == 1,
                 qPrintable(u"carried out %1 times"_s.arg(f.backend().collection(kLedger).size())));
    }
};

QTEST_MAIN(TstTry75auTwinWrittenApart)
#include "tst_try75au_twin_written_apart.moc"
