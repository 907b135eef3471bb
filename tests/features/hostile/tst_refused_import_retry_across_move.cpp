#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_start.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// A till's first import refused, its device "Bière" sold; "Réessayer l'import"
// is carried out by the backend (taken, or refused again) while its answer is
// kept back, and the session moves before it comes ("Voir comme", or a
// sign-out). Back in Awa's session the user drops it or sends it again: the
// products are filed once at most, a confirmed drop sends nothing, and the
// sale's units come off the imported product once or the till says not.
class TstRefusedImportRetryAcrossMove : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

private slots:
    void init() { QVERIFY(till_case::startRefused(f, m_refuse)); }
    void cleanup() { f.stop(); }

    // | the held resend | the move    | then                          |
    // | taken / refused | Voir comme  | "Abandonner", runs            |
    // | taken / refused | Voir comme  | "Réessayer l'import", runs    |
    // | taken / refused | sign-out    | "Abandonner", runs            |
    // | taken / refused | sign-out    | "Réessayer l'import", runs    |
    void resendAnsweredAcrossMove_data() {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("viewAs");
        QTest::addColumn<bool>("drop");
        for (bool taken : {true, false})
            for (bool viewAs : {true, false})
                for (bool drop : {true, false})
                    QTest::newRow(qPrintable(QString(taken ? u"prise"_s : u"refusée"_s) +
                                             (viewAs ? u" / voir comme"_s : u" / déconnexion"_s) +
                                             (drop ? u" / abandon"_s : u" / reprise"_s)))
                        << taken << viewAs << drop;
    }
    void resendAnsweredAcrossMove() {
        QFETCH(bool, taken);
        QFETCH(bool, viewAs);
        QFETCH(bool, drop);
        FakeBackend& backend = f.backend();
        *m_refuse = !taken;
        backend.holdNext(till_products::kBulk, "POST");
        std::optional<QCoro::Task<bool>> reprise =
            pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId);
        QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        if (viewAs) {
            const FakeBackend::Tokens x = backend.issueTokens(u"user-x"_s);
            testenv::await(ImpersonationNotifier::instance().start(x.access, u"Koffi Yao"_s, u"user-x"_s));
        } else {
            testenv::await(sign_out::signOut(false));
        }
        backend.releaseHeld();
        try {
            testenv::await(std::move(*reprise));
        } catch (const std::exception&) {
        }
        if (viewAs) {
            testenv::await(ImpersonationNotifier::instance().stop());
        } else {
            const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
            testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        }
        // Refused again it stays refused; the backend goes on refusing.
        const int filedBefore = till_products::onBackend(backend, u"Bière"_s);
        QCOMPARE(filedBefore, taken ? 1 : 0);
        const int sentBefore = backend.count(till_products::kBulk, "POST");
        till_case::dropOrRetryThenRuns(drop);

        if (drop)
            QCOMPARE(backend.count(till_products::kBulk, "POST"), sentBefore);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), filedBefore);
        if (taken)
            QVERIFY2(till_case::beerOnceOrSaid(backend).isEmpty(),
                     qPrintable(till_case::beerOnceOrSaid(backend)));
    }
    // | an earlier resend          | then                                                          |
    // | none                       | resend 401, renewal refused; back in, "Abandonner", runs      |
    // | filed, answer lost / 500   | resend 401, renewal refused; back in, "Abandonner", runs      |
    // | filed, answer lost / 500   | resend 401, renewal refused; back in, "Réessayer", runs       |
    void resendEndedBySession_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<bool>("drop");
        QTest::newRow("aucune / abandon") << u"aucune"_s << true;
        for (const QString& earlier : {u"perdue"_s, u"500"_s})
            for (bool drop : {true, false})
                QTest::newRow(qPrintable(earlier + (drop ? u" / abandon"_s : u" / reprise"_s)))
                    << earlier << drop;
    }
    void resendEndedBySession() {
        QFETCH(QString, earlier);
        QFETCH(bool, drop);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        if (earlier != u"aucune"_s)
            till_case::retryImportFiledUnanswered(backend, earlier == u"perdue"_s);
        const int filed = till_products::onBackend(backend, u"Bière"_s);
        const quint64 generation = session::generation();
        backend.expireAccessTokens();
        backend.revokeRefreshTokens();
        till_case::retryImport();
        QVERIFY2(!session::isCurrent(generation), "the refused renewal ended the session");
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), filed);
        const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        const int sentBefore = backend.count(till_products::kBulk, "POST");
        till_case::dropOrRetryThenRuns(drop);
        if (drop)
            QCOMPARE(backend.count(till_products::kBulk, "POST"), sentBefore);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), filed);
        if (filed)
            QVERIFY2(till_case::beerOnceOrSaid(backend).isEmpty(),
                     qPrintable(till_case::beerOnceOrSaid(backend)));
    }
    // | the resend                                | then                                  |
    // | 401, sign-out while its renewal is held   | back in, "Abandonner" / "Réessayer"   |
    void signOutDuringRenewal_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("abandon") << true;
        QTest::newRow("reprise") << false;
    }
    void signOutDuringRenewal() {
        QFETCH(bool, drop);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        backend.expireAccessTokens();
        backend.holdNext(u"/auth/refresh"_s, "POST");
        std::optional<QCoro::Task<bool>> reprise =
            pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId);
        QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        testenv::await(sign_out::signOut(false));
        backend.releaseHeld();
        try {
            testenv::await(std::move(*reprise));
        } catch (const std::exception&) {
        }
        const int filed = till_products::onBackend(backend, u"Bière"_s);
        const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        const int sentBefore = backend.count(till_products::kBulk, "POST");
        till_case::dropOrRetryThenRuns(drop);
        if (drop) {
            QCOMPARE(backend.count(till_products::kBulk, "POST"), sentBefore);
            QCOMPARE(till_products::onBackend(backend, u"Bière"_s), filed);
        } else {
            QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        }
        if (!till_products::stocksOf(backend, u"Bière"_s).isEmpty())
            QVERIFY2(till_case::beerOnceOrSaid(backend).isEmpty(),
                     qPrintable(u"filed %1, "_s.arg(filed) + till_case::beerOnceOrSaid(backend)));
    }
};

QTEST_MAIN(TstRefusedImportRetryAcrossMove)
#include "tst_refused_import_retry_across_move.moc"
