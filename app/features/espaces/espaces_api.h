#pragma once

#include "features/espaces/espace_record.h"

#include <QCoroTask>
#include <QList>

class ApiClient;

// The organisation's spaces as the backend knows them.
class EspacesApi {
public:
    explicit EspacesApi(ApiClient& client) : m_client(client) {}

    // GET "/event/espaces", in the backend's order, answered from the last good
    // copy when the backend cannot be reached. Elements that are not objects are
    // left out; an answer that is not an array is a FormatError.
    QCoro::Task<QList<EspaceRecord>> lister();

private:
    ApiClient& m_client;
};
