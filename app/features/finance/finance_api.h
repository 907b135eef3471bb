#pragma once

#include "core/offline/offline_queue.h"
#include "features/finance/finance_models.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class ApiClient;

// The organisation's ledger on the backend.
class FinanceApi {
public:
    static constexpr auto kSummaryPath = "/event/finance/summary";
    static constexpr auto kTransactionsPath = "/event/finance/transactions";
    // The kind of a queued creation.
    static constexpr auto kKind = "finance";

    explicit FinanceApi(ApiClient& client) : m_client(client) {}

    // GET "/event/finance/summary" with "mois" and "annee", answered from the
    // last good copy of that month when the backend cannot be reached (not
    // on a 401). An answer that is not an object is a FormatError.
    QCoro::Task<FinanceSummary> summary(FinancePeriod period);
    // GET "/event/finance/transactions" with "mois" and "annee", in the
    // backend's order, from the last good copy likewise; elements that are not
    // objects are left out, an answer that is not an array is a FormatError.
    QCoro::Task<QList<FinanceTransaction>> transactions(FinancePeriod period);
    // The twelve months of `annee`, January first, all asked for at once; a
    // month that cannot be read counts as zeros, so this never fails.
    QCoro::Task<QList<FinanceSummary>> annualSummary(int annee);

    // DELETE "/event/finance/transactions/<id>", sent at once and never queued;
    // the answer is not read.
    QCoro::Task<> supprimer(QString id);

    // Posts a new transaction at once when online, else queues it (kind
    // "finance", label "Transaction <label>"). A refusal is thrown, nothing queued.
    QCoro::Task<offline_queue::SendResult> creer(QJsonObject body, QString libelle,
                                                 ProviderContainer& container = providers());

private:
    ApiClient& m_client;
};
