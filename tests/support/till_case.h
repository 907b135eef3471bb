#pragma once

#include "core/session/session_start.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_products.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A till's sales test as it starts: Awa signed in, the sales' history already
// moved, the backend holding no till product and no ledger entry, and its bulk
// import filing what it gets.
namespace till_case {

inline const QString kLedger = QStringLiteral("/event/finance/transactions");

inline void start(testenv::AppFixture& f) {
    f.start();
    const FakeBackend::Tokens tokens = f.backend().issueTokens(QStringLiteral("awa"));
    testenv::await(session::openSession(QStringLiteral("awa@tavik.ci"), tokens.access, tokens.refresh));
    f.env.preferences->setBool(QStringLiteral("pos_sync_historique_migre"), true);
    f.backend().setCollection(till_products::kProduits, {});
    f.backend().setCollection(kLedger, {});
    till_products::routeBulkImport(f.backend());
}

// The till opens without the backend (its import answered 503): the device's
// products are shown, and 3 of its "Bière" ("p3") are sold. False when it is not shown.
inline bool deviceBeerSold(FakeBackend& backend) {
    backend.failNext(503, till_products::kBulk);
    const QList<Produit> shown = testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
    const auto biere = std::find_if(shown.begin(), shown.end(),
                                    [](const Produit& p) { return p.id == QStringLiteral("p3"); });
    if (biere == shown.end())
        return false;
    pos_models::ajouterVente(pos_models::kCaisseDefautId,
                             pos_fixtures::venteDe({{*biere, 3}}, pos_models::kCaisseDefautId));
    return true;
}

// The till's sync, run `times` over, whatever a run throws.
inline void syncRuns(int times = 2) {
    for (int i = 0; i < times; ++i) {
        try {
            testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        } catch (const std::exception&) {
        }
    }
}

// "Réessayer l'import" of the default till, whatever it throws.
inline void retryImport() {
    try {
        testenv::await(pos_models::reprendreImportRefuse(pos_models::kCaisseDefautId));
    } catch (const std::exception&) {
    }
}

// "Abandonner" of the default till's refused import, while one is offered, or
// "Réessayer l'import"; then the till's runs.
inline void dropOrRetryThenRuns(bool drop) {
    if (!drop)
        retryImport();
    else if (pos_models::importRefuse(pos_models::kCaisseDefautId))
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
    syncRuns(3);
}

// Empty when the device sale's 3 "Bière" came off the filed one once (50 → 47),
// or the till names Bière among the stock not written (still 50); else what was found.
inline QString beerOnceOrSaid(const FakeBackend& backend) {
    const QString said = PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId);
    const QList<int> stocks = till_products::stocksOf(backend, QStringLiteral("Bière"));
    if (stocks == QList<int>{47} || (stocks == QList<int>{50} && said.contains(QStringLiteral("Bière"))))
        return {};
    return QStringLiteral("stock %1, said \"%2\"").arg(stocks.value(0)).arg(said);
}

// "Réessayer l'import" of the default till, filed by the backend and its answer
// lost (`lost`) or a 500 after filing.
inline void retryImportFiledUnanswered(FakeBackend& backend, bool lost) {
    if (lost)
        backend.loseAnswerNext(till_products::kBulk);
    else
        backend.landThenFailNext(500, till_products::kBulk);
    retryImport();
}

// start(), then the bulk import refused ("Produits invalides") for as long as `refuse`
// holds (it is set), filing with `file` otherwise; the device's "Bière" sold and the
// till's runs made. False when the refusal is not kept.
inline bool startRefused(testenv::AppFixture& f, std::shared_ptr<bool> refuse,
                         std::function<void(const FakeRequest&, QJsonObject)> file = {}) {
    start(f);
    *refuse = true;
    till_products::refuseImport(
        f.backend(), [refuse] { return *refuse; }, std::move(file));
    if (!deviceBeerSold(f.backend()))
        return false;
    syncRuns();
    return pos_models::importRefuse(pos_models::kCaisseDefautId).has_value();
}

} // namespace till_case
