#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/screen_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using queue_case::kLedger;

// The version before this one kept a refusal as {"id", "vue", "message"} and
// stopped (killed, a power cut) before its write left the queue: the device
// holds the expense "Traiteur" queued with its key, and its refusal without
// key nor label. After the update, that write was dealt with: never sent
// again, whatever the backend would answer now, and its refusal told once,
// as one refused action.
class TstTry75aoRefusalKeptBeforeKeys : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<QWidget> window;

private slots:
    void init() { queue_case::start(f, {kLedger}); }
    void cleanup() {
        window.reset();
        f.stop();
    }

    void notSentAgain_data() {
        QTest::addColumn<bool>("refusedAgain");
        QTest::newRow("le serveur accepterait maintenant") << false;
        QTest::newRow("le serveur refuse encore") << true;
    }
    void notSentAgain() {
        QFETCH(bool, refusedAgain);
        queue_case::queueExpenses({u"Traiteur"_s});
        const PendingWrite write = queue_case::stored().first();
        QVERIFY(!write.key.isEmpty());
        platform::preferences().setString(
            QString::fromLatin1(pending_queue::kUntoldRefusalsKey),
            QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"id", write.id},
                                                                   {"vue", QString()},
                                                                   {"message", u"Fournisseur inconnu"_s}}})
                                  .toJson(QJsonDocument::Compact)));
        queue_case::ledgerAnswering(f.backend(), refusedAgain ? QStringList{u"Traiteur"_s} : QStringList{},
                                    u"Fournisseur inconnu"_s);

        offline_queue::replayInBackground();
        queue_case::replaysEnded();
        testenv::SnackLog log;
        queue_case::toldByANewBar(window);
        const QString told = log.shown().join(u" | "_s);
        const int sent = f.backend().count(kLedger, "POST");
        const int left = int(queue_case::stored().size());
        const QString where =
            u"sent again %1 time(s), %2 left queued; told: %3"_s.arg(sent).arg(left).arg(told);
        QVERIFY2(sent == 0 && left == 0, qPrintable(where));
        QVERIFY2(told.contains(u"1 action(s) refusée(s)"_s) && told.contains(u"Fournisseur inconnu"_s),
                 qPrintable(where));
    }
};

QTEST_MAIN(TstTry75aoRefusalKeptBeforeKeys)
#include "tst_try75ao_refusal_kept_before_keys.moc"
