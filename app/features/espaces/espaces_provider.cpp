#include "features/espaces/espaces_provider.h"

#include "core/api/api_client.h"

const FutureProvider<QJsonArray> espacesProvider{
    [](Ref) -> QCoro::Task<QJsonArray> {
        const QJsonValue answer =
            co_await apiClient().getCached(QStringLiteral("/event/espaces"), {}, ApiClient::expectList);
        QJsonArray espaces;
        for (const QJsonValue& item : answer.toArray())
            if (item.isObject())
                espaces.append(item);
        co_return espaces;
    },
    {.autoDispose = true}};
