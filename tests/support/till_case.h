#pragma once

#include "core/session/session_start.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_products.h"

#include <QString>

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

} // namespace till_case
