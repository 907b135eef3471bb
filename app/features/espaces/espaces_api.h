#pragma once

#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <chrono>

class ApiClient;

// The organisation's spaces as the backend knows them.
class EspacesApi {
public:
    explicit EspacesApi(ApiClient& client) : m_client(client) {}

    // GET "/event/espaces", in the backend's order, answered from the last good
    // copy when the backend cannot be reached. Elements that are not objects are
    // left out; an answer that is not an array is a FormatError.
    QCoro::Task<QList<EspaceRecord>> lister();
    // Adds one of a space's parts: POST "/event/espaces/<id>/<part>" ("photos",
    // "tarifs", "equipements"). The space's read lists them: it ends the key of
    // an addition whose answer was lost.
    QCoro::Task<QJsonValue> ajouter(QString espaceId, QString part, QJsonObject body,
                                    std::chrono::milliseconds timeout);

private:
    ApiClient& m_client;
};
