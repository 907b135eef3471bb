#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::expense;
using queue_case::kLedger;

// An earlier version kept the refusal of the expense "Traiteur" as it did
// then, by id and view alone, and the program stopped before a bar told it.
// After the upgrade, the clock set back, the expense "Carburant" of the same
// session takes the same id (a key of its own) and is queued offline before a
// bar has told that refusal. "Carburant" was never refused: the next replay
// sends it, once, and the refusal told names "Traiteur" alone. The same when
// the refusal kept is damaged, its "cle" empty.
class TstTry75arOldRefusalSameId : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        queue_case::start(f, {kLedger});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() {
        if (ImpersonationNotifier::instance().viewed())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    void theOtherWriteIsSent_data() {
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<bool>("emptyKey");
        QTest::newRow("session propre") << QString() << false;
        QTest::newRow("vue de user-x") << u"user-x"_s << false;
        QTest::newRow("session propre, \"cle\" vide (abîmée)") << QString() << true;
    }
    void theOtherWriteIsSent() {
        QFETCH(QString, viewed);
        QFETCH(bool, emptyKey);
        if (!viewed.isEmpty())
            viewAsUserX(f.backend());
        const PendingWrite refused = expense(u"Traiteur"_s, viewed);
        PendingWrite other = expense(u"Carburant"_s, viewed);
        other.id = refused.id;
        // The earlier version's refusal: no "cle" (or, damaged, an empty one).
        QJsonObject kept{{"id", refused.id},
                         {"vue", viewed},
                         {"libelle", refused.label},
                         {"message", u"Fournisseur inconnu"_s}};
        if (emptyKey)
            kept.insert(u"cle"_s, QString());
        platform::preferences().setString(QString::fromLatin1(pending_queue::kUntoldRefusalsKey),
                                          *pending_queue::serialise(QJsonArray{kept}));
        queue_case::setOffline(f, true);
        await(queue_case::queue()->enqueue(other));
        queue_case::setOffline(f, false);
        offline_queue::replayInBackground();
        queue_case::replaysEnded();

        QList<pending_queue::Refusal> told;
        pending_queue::tellRefusals(viewed, [&told](const pending_queue::Refusals& r) {
            told = r.refusals;
            return true;
        });
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().label, refused.label);
        QVERIFY2(f.backend().count(kLedger, "POST") == 1,
                 qPrintable(u"\"Carburant\" sent %1 time(s); still queued: %2"_s
                                .arg(f.backend().count(kLedger, "POST"))
                                .arg(pending_queue::load().size())));
        QVERIFY(pending_queue::load().isEmpty());
    }
};

QTEST_MAIN(TstTry75arOldRefusalSameId)
#include "tst_try75ar_old_refusal_same_id.moc"
