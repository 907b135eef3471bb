/*
 * Turns the two space calls into requests on the shared client: a cached read of the list, and an
 * addition under one space's path.
 */
#include "features/espaces/espaces_api.h"

#include "core/api/api_client.h"
#include "core/json/json_reader.h"

QCoro::Task<QList<EspaceRecord>> EspacesApi::lister() {
    const QJsonValue answer =
        co_await m_client.getCached(QStringLiteral("/event/espaces"), {}, ApiClient::expectList);
    co_return json::answerList<EspaceRecord>(answer);
}

// The arguments come by value, so the coroutine's frame keeps them while the request is pending.
QCoro::Task<QJsonValue> EspacesApi::ajouter(QString espaceId, QString part, QJsonObject body,
                                            std::chrono::milliseconds timeout) {
    // Named before the await (GCC 12).
    const QString espace = QStringLiteral("/event/espaces/") + pathSegment(espaceId);
    const QString path = espace + QLatin1Char('/') + part;
    const QStringList listedIn{espace};
    co_return co_await m_client.create(path, body, listedIn, timeout);
}
