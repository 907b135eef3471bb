#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

using queue_case::kLedger;

// Awa's expense "Carburant" is on its way, carried out by the backend, its
// answer held back, when her session ends (signed out, or on its own);
// Moussa may sign in on the device and look at his queue before the answer
// is lost. Awa's device kept an earlier version's mark by id too. When Awa
// signs in again, the expense is queued once, said maybe received, and
// carried out once.
class TstTry75auMarkAcrossAccounts : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    void moussaSignsIn() {
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"M1"_s);
        await(
            session::openSession(u"moussa@tavik.ci"_s, tokens.access, tokens.refresh, u"M1"_s, u"Moussa"_s));
    }

private slots:
    void init() {
        f.start();
        write_faults::signIn(f.backend());
        f.backend().setCollection(kLedger, {});
        queue_case::ledgerAnswering(f.backend(), {}, {});
    }
    void cleanup() {
        f.backend().releaseHeld();
        f.stop();
    }

    void markedForAwa_data() {
        QTest::addColumn<bool>("endedOnItsOwn");
        QTest::addColumn<int>("moussa"); // 0: no Moussa; 1: before the answer is lost; 2: after
        QTest::newRow("déconnexion, Awa") << false << 0;
        QTest::newRow("déconnexion, Moussa avant la perte") << false << 1;
        QTest::newRow("déconnexion, Moussa après la perte") << false << 2;
        QTest::newRow("session finie, Moussa avant la perte") << true << 1;
        QTest::newRow("session finie, Moussa après la perte") << true << 2;
    }
    void markedForAwa() {
        QFETCH(bool, endedOnItsOwn);
        QFETCH(int, moussa);
        // An earlier version's mark by id of a write long gone.
        platform::preferences().setString(QString::fromLatin1(pending_queue::kMaybeReceivedKey),
                                          *pending_queue::serialise(QJsonArray{u"1600000000000000"_s}));
        f.backend().holdNext(kLedger, "POST");
        QCoro::Task<offline_queue::SendResult> sending =
            offline_queue::sendOrQueue(providers(), kLedger,
                                       QJsonObject{{"libelle", "Carburant"},
                                                   {"type", "SORTIE"},
                                                   {"montant", 25000},
                                                   {"modePaiement", "especes"}},
                                       u"Transaction Carburant"_s, u"finance"_s);
        QTRY_COMPARE(f.backend().heldCount(), 1);
        if (endedOnItsOwn)
            await(TokenStorage::clear(session::ClearMode::HoldDeviceLists));
        else
            await(sign_out::signOut());
        if (moussa == 1) {
            moussaSignsIn();
            QCOMPARE(offline_queue::held().here, 0);
        }
        f.backend().releaseHeld();
        std::optional<offline_queue::SendResult> result;
        try {
            result = await(std::move(sending));
        } catch (const std::exception& e) {
            QFAIL(qPrintable(u"the sending threw: "_s + QString::fromUtf8(e.what())));
        }
        QVERIFY(result && result->queued);
        if (moussa == 2) {
            moussaSignsIn();
            QCOMPARE(offline_queue::held().here, 0);
            queue_case::replaysEnded();
        }
        if (moussa > 0)
            await(sign_out::signOut());

        write_faults::signIn(f.backend());
        const QList<PendingWrite> queued = pending_queue::load();
        QCOMPARE(queued.size(), 1);
        QVERIFY2(offline_queue::held().hereMaybeReceived == 1,
                 qPrintable(u"Awa's marks: %1"_s.arg(
                     platform::preferences()
                         .getString(QString::fromLatin1(pending_queue::kMaybeReceivedKey))
                         .value_or(u"none"_s))));
        queue_case::replaysEnded();
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QVERIFY(pending_queue::load().isEmpty());
    }
};

QTEST_MAIN(TstTry75auMarkAcrossAccounts)
#include "tst_try75au_mark_across_accounts.moc"
