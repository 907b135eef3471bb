/*
 * Connects the finance reads to the provider container, keyed by month or by year. Each provider
 * builds a short-lived FinanceApi on the session's client and awaits one call; refresh() then
 * invalidates the entries that a ledger change touches.
 */
#include "features/finance/finance_providers.h"

#include "core/session/session_providers.h"
#include "features/finance/finance_api.h"

const FutureProviderFamily<FinanceSummary, FinancePeriod> financeSummaryProvider{
    [](Ref ref, FinancePeriod period) -> QCoro::Task<FinanceSummary> {
        // The api is a local of the coroutine, so awaiting the call here keeps it alive until the
        // read ends.
        FinanceApi api(*ref.read(apiClientProvider));
        co_return co_await api.summary(period);
    },
    {.autoDispose = true}};

const FutureProviderFamily<QList<FinanceTransaction>, FinancePeriod> financeTransactionsProvider{
    [](Ref ref, FinancePeriod period) -> QCoro::Task<QList<FinanceTransaction>> {
        FinanceApi api(*ref.read(apiClientProvider));
        co_return co_await api.transactions(period);
    },
    {.autoDispose = true}};

const FutureProviderFamily<QList<FinanceSummary>, int> annualSummaryProvider{
    [](Ref ref, int annee) -> QCoro::Task<QList<FinanceSummary>> {
        FinanceApi api(*ref.read(apiClientProvider));
        co_return co_await api.annualSummary(annee);
    },
    {.autoDispose = true}};

namespace finance_data {

// For {2024, 3} this drops both reads of March 2024 and the annual read of 2024.
void refresh(FinancePeriod period, ProviderContainer& container) {
    container.invalidate(financeSummaryProvider(period));
    container.invalidate(financeTransactionsProvider(period));
    container.invalidate(annualSummaryProvider(period.annee));
}

} // namespace finance_data
