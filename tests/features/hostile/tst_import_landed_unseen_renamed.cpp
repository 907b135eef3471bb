#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_case::kLedger;
using till_products::stocksOf;

} // namespace

// A till's first import refused, its device "Bière" sold meanwhile (3 units).
// The user's "Réessayer l'import" reaches the backend, which files the products
// (its "Bière" with the device's 50), and the answer is lost. Before this device
// reads the till's products again, another device renames the filed "Bière"
// ("Bière blonde") and adds a "Bière" of its own with 20 it counted. The till
// then learns the import was taken (the same import under its key) and looks
// its products up by name.
class TstImportLandedUnseenRenamed : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

private slots:
    void init() { QVERIFY(till_case::startRefused(f, m_refuse)); }
    void cleanup() { f.stop(); }

    // | the retry        | then                                |
    // | answer lost      | "Abandonner", the till's runs       |
    // | answer lost      | "Réessayer l'import" again, runs    |
    // | 500 after filing | "Abandonner", the till's runs       |
    //
    // The sale's 3 units were sold from the products the import filed: they
    // come off "Bière blonde" (50 → 47), or the till says Bière was not written.
    // A dropped import sends nothing more and maps nothing: said. A resend
    // taken under its key is matched by name (the import's answer names no
    // product): renamed before the till read it, with another "Bière" made
    // meanwhile, the units come off that one (a known limit, kept failing).
    void saleUnitsNeverComeOffAnotherDevicesProduct_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("then");
        QTest::newRow("réponse perdue / abandon") << u"perdue"_s << u"abandon"_s;
        QTest::newRow("réponse perdue / nouvel essai") << u"perdue"_s << u"reprise"_s;
        QTest::newRow("500 après l'import / abandon") << u"500"_s << u"abandon"_s;
    }
    void saleUnitsNeverComeOffAnotherDevicesProduct() {
        QFETCH(QString, fault);
        QFETCH(QString, then);
        FakeBackend& backend = f.backend();
        *m_refuse = false;
        till_case::retryImportFiledUnanswered(backend, fault == u"perdue"_s);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{50});

        // Another device renames the filed one and adds its own "Bière".
        QJsonArray produits = backend.collection(till_products::kProduits);
        for (qsizetype i = 0; i < produits.size(); ++i) {
            QJsonObject p = produits[i].toObject();
            if (p[u"nom"_s].toString() == u"Bière"_s) {
                p[u"nom"_s] = u"Bière blonde"_s;
                produits[i] = p;
            }
        }
        backend.setCollection(till_products::kProduits, produits);
        backend.add(till_products::kProduits, QJsonObject{{u"nom"_s, u"Bière"_s},
                                                          {u"categorie"_s, u"boisson"_s},
                                                          {u"prix"_s, 1200},
                                                          {u"stock"_s, 20},
                                                          {u"caisseId"_s, pos_models::kCaisseDefautId}});

        if (then == u"abandon"_s)
            pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        else
            till_case::retryImport();
        till_case::syncRuns(3);

        QCOMPARE(backend.collection(kLedger).size(), 1);
        const QList<int> blonde = stocksOf(backend, u"Bière blonde"_s);
        const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
        if (then == u"reprise"_s)
            QEXPECT_FAIL("", "a taken import is matched by name: its answer names no product", Abort);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{20});
        QVERIFY2(blonde == QList<int>{47} || (blonde == QList<int>{50} && said.contains(u"Bière"_s)),
                 qPrintable(u"Bière blonde %1, said \"%2\""_s.arg(blonde.value(0)).arg(said)));
    }
};

QTEST_MAIN(TstImportLandedUnseenRenamed)
#include "tst_import_landed_unseen_renamed.moc"
