#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_case::kLedger;
using till_products::stocksOf;

} // namespace

// A till's first import refused, its device "Bière" sold meanwhile; the user
// sends the import again and that try's answer goes astray after the backend
// took it. Whatever the user or the program does next, the sale's units come
// off the imported product once, or the till says they did not.
class TstRefusedImportRetriedThen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

private slots:
    void init() {
        // The import is refused; the sale is pushed, its stock waits.
        QVERIFY(till_case::startRefused(f, m_refuse));
        QCOMPARE(till_products::onBackend(f.backend(), u"Bière"_s), 0);
    }
    void cleanup() { f.stop(); }

    // | the retry               | then                                                  |
    // | answer lost / 500 after | "Abandonner"                                           |
    // | answer lost / 500 after | "Abandonner" offline, runs, back online               |
    // | answer lost / 500 after | "Abandonner", runs while the import answers 500       |
    // | answer lost / 500 after | "Abandonner", a sign-out and back                     |
    // | answer lost / 500 after | a run, then "Réessayer l'import" again                |
    // | answer lost / 500 after | restart, "Réessayer l'import" again                   |
    void saleUnitsComeOffOnceOrAreSaid_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("then");
        for (const QString& fault : {u"perdue"_s, u"500"_s})
            for (const QString& then :
                 {u"abandon"_s, u"abandon hors ligne"_s, u"abandon, import en erreur"_s,
                  u"abandon puis déconnexion"_s, u"synchro puis reprise"_s, u"redémarrage puis reprise"_s})
                QTest::newRow(qPrintable(fault + u" / "_s + then)) << fault << then;
    }
    void saleUnitsComeOffOnceOrAreSaid() {
        QFETCH(QString, fault);
        QFETCH(QString, then);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        till_case::retryImportFiledUnanswered(backend, fault == u"perdue"_s);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());

        if (then.startsWith(u"abandon"_s)) {
            if (then == u"abandon hors ligne"_s)
                backend.inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
            else if (then == u"abandon, import en erreur"_s)
                backend.failNext(500, till_products::kBulk, -1);
            pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
            QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
            if (then == u"abandon puis déconnexion"_s) {
                testenv::await(sign_out::signOut());
                const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
                testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
            } else if (then != u"abandon"_s) {
                // Whether the backend took the import cannot be learned: the sale's units wait, said.
                till_case::syncRuns();
                QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{50});
                QVERIFY(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s));
                backend.clearFaults();
            }
        } else {
            if (then == u"synchro puis reprise"_s)
                till_case::syncRuns();
            else
                f.restartProviders();
            till_case::retryImport();
            QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        }
        till_case::syncRuns(3);

        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        QCOMPARE(backend.collection(kLedger).size(), 1);
        // 50 on the device when it was imported, 3 sold: 47, or the till says Bière was not written.
        const QString found = till_case::beerOnceOrSaid(backend);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // The retry is answered 500 before the backend took it: "Abandonner"
    // sends nothing more, ever; the products stay known as none of the
    // backend's, and the sale's change is named as not written.
    void droppedRetryThatNeverLandedIsDropped() {
        FakeBackend& backend = f.backend();
        backend.failNext(500, till_products::kBulk);
        till_case::retryImport();
        const int sent = backend.count(till_products::kBulk, "POST");
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        till_case::syncRuns();
        till_case::syncRuns();

        QCOMPARE(backend.count(till_products::kBulk, "POST"), sent);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 0);
        QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        const std::optional<pos_models::ProduitImporte> biere =
            pos_models::produitImporte(pos_models::kCaisseDefautId, u"p3"_s);
        QVERIFY(biere && !biere->produitId);
        QVERIFY(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s));
    }
};

QTEST_MAIN(TstRefusedImportRetriedThen)
#include "tst_refused_import_retried_then.moc"
