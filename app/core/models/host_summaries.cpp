/*
 * Defines two providers that each fetch one JSON object from the backend through a shared helper,
 * which throws FormatError for any other kind of answer.
 */
#include "core/models/host_summaries.h"

#include "core/api/api_client.h"

namespace {

// Path and query are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<QJsonObject> readObject(QString path, QueryParams query) {
    const QJsonValue answer = co_await apiClient().get(path, query);
    if (!answer.isObject())
        throw FormatError("réponse inattendue du serveur");
    co_return answer.toObject();
}

} // namespace

const FutureProvider<QJsonObject> hostPromotionsProvider{
    [](Ref) {
        return readObject(QStringLiteral("/host/promotions"),
                          {{QStringLiteral("app"), QStringLiteral("event")}});
    },
    {.autoDispose = true}};

namespace disputes_screen {

const FutureProvider<QJsonObject> hostDisputeCountProvider{
    [](Ref) { return readObject(QStringLiteral("/host/disputes/count"), {}); }, {.autoDispose = true}};

} // namespace disputes_screen
