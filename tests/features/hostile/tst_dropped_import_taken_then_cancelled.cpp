#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using till_products::kBulk;
using till_products::stocksOf;

} // namespace

// A till's first import refused, its device "Bière" sold (3); the backend would
// take the import now. The user's "Réessayer l'import" is filed, its answer on
// its way; meanwhile the products are dropped, so their sale's stock waits and
// is named. The answer then comes: taken. The sale is cancelled before or
// after that answer, before or after the till's runs.
class TstDroppedImportTakenThenCancelled : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::shared_ptr<bool> m_refuse = std::make_shared<bool>(true);

    QString venteId() const {
        const QList<Vente> ventes = pos_models::loadVentesCaisse(pos_models::kCaisseDefautId);
        return ventes.isEmpty() ? QString() : ventes.first().id;
    }
    void cancel() {
        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, venteId(), MotifAnnulation::doublon),
                 historique::Annulation::Faite);
    }

private slots:
    void init() {
        QVERIFY(till_case::startRefused(f, m_refuse));
        *m_refuse = false;
    }
    void cleanup() { f.stop(); }

    // | the sale cancelled                       | Bière at rest |
    // | never                                    | 47            |
    // | before the answer comes                  | 50            |
    // | after the answer, before the till's runs | 50            |
    // | after the till's runs wrote the sale     | 50            |
    //
    // The sale's units come off the filed Bière once, and come back once when
    // it is cancelled; nothing is named as not written at rest.
    void saleUnitsOnceWhenCancelled_data() {
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<int>("atRest");
        QTest::newRow("jamais") << u"jamais"_s << 47;
        QTest::newRow("avant la réponse") << u"avant"_s << 50;
        QTest::newRow("après la réponse") << u"après réponse"_s << 50;
        QTest::newRow("après l'écriture") << u"après écriture"_s << 50;
    }
    void saleUnitsOnceWhenCancelled() {
        QFETCH(QString, cancelled);
        QFETCH(int, atRest);
        FakeBackend& backend = f.backend();
        backend.holdNext(kBulk, "POST");
        auto retry = pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId);
        QVERIFY(testenv::waitFor([&backend] { return backend.heldCount() == 1; }));
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        till_case::syncRuns();
        QVERIFY(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId).contains(u"Bière"_s));
        if (cancelled == u"avant"_s)
            cancel();

        backend.releaseHeld();
        QVERIFY(testenv::await(std::move(retry)));
        if (cancelled == u"après réponse"_s)
            cancel();
        till_case::syncRuns(3);
        if (cancelled == u"après écriture"_s) {
            QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{47});
            cancel();
            till_case::syncRuns(3);
        }

        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{atRest});
        const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
        QVERIFY2(!said.contains(u"Bière"_s), qPrintable(said));
    }
};

QTEST_MAIN(TstDroppedImportTakenThenCancelled)
#include "tst_dropped_import_taken_then_cancelled.moc"
