#include "features/espaces/espaces_api.h"

#include "core/api/api_client.h"
#include "core/json/json_reader.h"

QCoro::Task<QList<EspaceRecord>> EspacesApi::lister() {
    const QJsonValue answer =
        co_await m_client.getCached(QStringLiteral("/event/espaces"), {}, ApiClient::expectList);
    co_return json::answerList<EspaceRecord>(answer);
}
