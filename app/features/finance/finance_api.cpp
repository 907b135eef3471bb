/*
 * Fetches, deletes and creates finance records through the API client, as coroutines. Reads go
 * through the client's cached requests with a check on the answer's shape, the yearly view is
 * assembled from monthly summaries, and creation goes through the offline queue.
 */
#include "features/finance/finance_api.h"

#include "core/api/api_client.h"
#include "core/json/json_reader.h"

#include <vector>

namespace {

QueryParams periodQuery(FinancePeriod period) {
    return {{QStringLiteral("mois"), QString::number(period.mois)},
            {QStringLiteral("annee"), QString::number(period.annee)}};
}

// Given to getCached as its check. Without it, toObject() would turn a wrong answer into an empty
// object, and so into a blank summary.
void expectObject(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
}

} // namespace

QCoro::Task<FinanceSummary> FinanceApi::summary(FinancePeriod period) {
    const QJsonValue answer =
        co_await m_client.getCached(QString::fromLatin1(kSummaryPath), periodQuery(period), expectObject);
    co_return FinanceSummary::fromJson(answer.toObject());
}

QCoro::Task<QList<FinanceTransaction>> FinanceApi::transactions(FinancePeriod period) {
    const QJsonValue answer = co_await m_client.getCached(QString::fromLatin1(kTransactionsPath),
                                                          periodQuery(period), ApiClient::expectList);
    // One instance serves all rows of the answer and lives in the coroutine's frame while they are
    // read.
    finance::LocalTimes times;
    co_return json::answerList<FinanceTransaction>(
        answer, [&times](const QJsonObject& json) { return FinanceTransaction::fromJson(json, times); });
}

QCoro::Task<QList<FinanceSummary>> FinanceApi::annualSummary(int annee) {
    // Tasks start when made: the twelve requests are all under way before the first is awaited.
    std::vector<QCoro::Task<FinanceSummary>> months;
    months.reserve(12);
    for (int mois = 1; mois <= 12; ++mois)
        months.push_back(summary({annee, mois}));
    QList<FinanceSummary> year;
    // Awaited in calendar order, whichever request finishes first, so index 0 is January.
    for (QCoro::Task<FinanceSummary>& month : months) {
        try {
            year.append(co_await std::move(month));
        } catch (...) {
            // A failed month becomes a default summary: the list keeps twelve entries and later
            // months keep their index.
            year.append(FinanceSummary{});
        }
    }
    co_return year;
}

QCoro::Task<> FinanceApi::supprimer(QString id) {
    co_await m_client.del(QString::fromLatin1(kTransactionsPath) + QLatin1Char('/') + pathSegment(id));
}

// The container is held by reference across the wait, so it must outlive the task; body and
// libelle are copies.
QCoro::Task<offline_queue::SendResult> FinanceApi::creer(QJsonObject body, QString libelle,
                                                         ProviderContainer& container) {
    co_return co_await offline_queue::sendOrQueue(container, QString::fromLatin1(kTransactionsPath), body,
                                                  QStringLiteral("Transaction ") + libelle,
                                                  QString::fromLatin1(kKind));
}
