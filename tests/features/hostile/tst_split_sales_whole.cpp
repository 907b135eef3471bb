#include "core/api/api_client.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;

namespace {

const QString kLedger = u"/event/finance/transactions"_s;

} // namespace

// A split sale recorded before totals were whole: its total is made whole on
// the device, but what reaches the ledger is its parts. The ledger should
// hold, for the entry and for the reversal, the figure every screen shows.
class TstSplitSalesWhole : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<PosSyncService> service;
    MemoryPreferenceStore* prefs = nullptr;

private slots:
    void init() {
        prefs = testenv::installMemoryPlatform().preferences;
        backend = pos_fixtures::backendWith(kLedger);
        client = std::make_unique<ApiClient>();
        service = std::make_unique<PosSyncService>(*client);
    }
    void cleanup() {
        service.reset();
        client.reset();
        backend.reset();
    }

    void ledgerHoldsTheShownTotal_data() {
        QTest::addColumn<QString>("parts"); // the stored split, as JSON
        // Settled a franc under, as the split sheet took it (whole francs, within one).
        QTest::newRow("parts a franc under the shown total")
            << uR"([{"mode":"especes","montant":1500},{"mode":"wave","montant":1000}])"_s;
        // Settled with centimes, as the sheet took it when it asked half a franc.
        QTest::newRow("parts with centimes")
            << uR"([{"mode":"especes","montant":1500},{"mode":"wave","montant":1000.3}])"_s;
        // The control: parts that already add up to the shown figure.
        QTest::newRow("parts adding up to the shown total")
            << uR"([{"mode":"especes","montant":1500},{"mode":"wave","montant":1001}])"_s;
    }
    void ledgerHoldsTheShownTotal() {
        QFETCH(QString, parts);
        pos_models::saveCaisses({{u"default"_s, u"default"_s, u"2025-03-01T09:00:00.000"_s}});
        prefs->setBool(u"pos_sync_historique_migre"_s, true);
        const QString sale =
            uR"({"id":"3001","lignes":[{"nomProduit":"Plat","prixUnitaire":1500.5,"quantite":1},
                   {"nomProduit":"Jus","prixUnitaire":1000,"quantite":1}],
                 "total":2500.5,"modePaiement":"especes","ledgerParPart":true,
                 "createdAt":"2025-03-01T12:00:00.000","paiementsMixtes":)"_s +
            parts + u"}"_s;
        pos_models::ajouterVente(u"default"_s,
                                 Vente::fromJson(QJsonDocument::fromJson(sale.toUtf8()).object()));
        await(service->synchroniser());
        const Vente recorded = pos_models::loadVentesCaisse(u"default"_s).value(0);
        // Every screen, the receipt and the day's takings show this figure.
        QCOMPARE(recorded.shownTotal(), 2501.0);

        double entered = 0;
        for (const FakeRequest& r : backend->requestsTo(kLedger, "POST"))
            entered += r.jsonObject().value(u"montant"_s).toDouble();

        pos_models::marquerVentes(u"default"_s,
                                  {{u"3001"_s, {.annule = true, .annuleLe = u"2025-03-01T13:00:00.000"_s}}});
        await(service->synchroniser());
        double reversed = -entered;
        for (const FakeRequest& r : backend->requestsTo(kLedger, "POST"))
            reversed += r.jsonObject().value(u"montant"_s).toDouble();

        QCOMPARE(entered, recorded.shownTotal());
        QCOMPARE(reversed, recorded.shownTotal());
    }
};

QTEST_MAIN(TstSplitSalesWhole)
#include "tst_split_sales_whole.moc"
