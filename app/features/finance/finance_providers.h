#pragma once

#include "core/providers/provider.h"
#include "features/finance/finance_models.h"

#include <QList>

// The ledger's reads for the finance screen, each dropped once no screen
// watches it (read again when next watched). Read through FinanceApi.
// One month's totals.
extern const FutureProviderFamily<FinanceSummary, FinancePeriod> financeSummaryProvider;
// One month's transactions, in the backend's order.
extern const FutureProviderFamily<QList<FinanceTransaction>, FinancePeriod> financeTransactionsProvider;
// The twelve months of a year, January first; never fails (a month that
// cannot be read is zeros).
extern const FutureProviderFamily<QList<FinanceSummary>, int> annualSummaryProvider;

namespace finance_data {

// After a change of the ledger: the displayed month's totals and transactions
// and its year read again, nothing else (other months are read when shown).
void refresh(FinancePeriod period, ProviderContainer& container = providers());

} // namespace finance_data
