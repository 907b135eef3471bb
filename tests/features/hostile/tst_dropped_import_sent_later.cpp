#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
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

// A till's first import refused, its device "Bière" sold meanwhile. The backend
// would now take the import, but the user's "Réessayer l'import" is answered with
// a failure before the backend filed anything (a 500 before writing, a connection
// cut before the request was carried out): as far as the till knows it may have
// landed. The user then drops the products ("Abandonner"), confirming "Ils ne
// seront jamais envoyés au serveur et ne pourront plus être importés."
class TstDroppedImportSentLater : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

private slots:
    void init() { QVERIFY(till_case::startRefused(f, m_refuse)); }
    void cleanup() { f.stop(); }

    // | the retry                          | after the drop                                    |
    // | 500 before filing                  | the till's runs                                   |
    // | connection cut before carried out  | the till's runs                                   |
    // | 502 before filing                  | the till's runs                                   |
    // | 500 before filing                  | the import still failing, the user adds "Bière"   |
    // | 401, renewal refused, signed in    | the till's runs                                   |
    //
    // The drop is confirmed: nothing of the device's products may reach the
    // backend afterwards. Found: the next read sent the same import again under
    // the retry's key, the backend (which never filed it) carried it out, and the
    // dropped products appeared in the till's catalogue, next to the "Bière" the
    // user added by hand in its place.
    void confirmedDropSendsNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("handMade");
        QTest::newRow("réessai 500 avant l'import") << u"500"_s << false;
        QTest::newRow("réessai coupé avant l'import") << u"coupure"_s << false;
        QTest::newRow("réessai 502 avant l'import") << u"502"_s << false;
        QTest::newRow("réessai 500, « Bière » ajoutée à la main ensuite") << u"500"_s << true;
        // A 401 carried nothing out, and the device knows it, though the session it ended has moved.
        QTest::newRow("réessai 401, session terminée, reconnexion") << u"401"_s << false;
    }
    void confirmedDropSendsNothing() {
        QFETCH(QString, fault);
        QFETCH(bool, handMade);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        if (fault == u"500"_s)
            backend.failNext(500, till_products::kBulk);
        else if (fault == u"502"_s)
            backend.failNext(502, till_products::kBulk);
        else if (fault == u"401"_s) {
            backend.expireAccessTokens();
            backend.revokeRefreshTokens();
        } else
            backend.dropNext(till_products::kBulk);
        till_case::retryImport();
        if (fault == u"401"_s) {
            QCOMPARE(backend.count(u"/auth/refresh"_s, "POST"), 1);
            const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
            testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        }
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 0);
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());

        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        QVERIFY(!pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        const int sentAtDrop = backend.count(till_products::kBulk, "POST");
        if (handMade) {
            // The import route keeps failing a while; the user adds the product herself.
            backend.failNext(500, till_products::kBulk, -1);
            till_case::syncRuns();
            testenv::await(pos_models::createProduitBackend(
                pos_models::kCaisseDefautId,
                Produit{u"nouveau"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 20, std::nullopt}));
            backend.clearFaults();
        }
        till_case::syncRuns(3);
        testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));

        QCOMPARE(backend.collection(kLedger).size(), 1);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), handMade ? 1 : 0);
        QCOMPARE(till_products::onBackend(backend, u"Eau minérale"_s), 0);
        QCOMPARE(stocksOf(backend, u"Bière"_s), handMade ? QList<int>{20} : QList<int>{});
        if (!handMade)
            QCOMPARE(backend.count(till_products::kBulk, "POST"), sentAtDrop);
    }
};

QTEST_MAIN(TstDroppedImportSentLater)
#include "tst_dropped_import_sent_later.moc"
