#pragma once

#include "core/modules/feature_flags.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class ApiClient;

// Writes one module switch.
class FeaturesApi {
public:
    explicit FeaturesApi(ApiClient& client) : m_client(client) {}
    // PUT "/organization/features" with {key: on}; failures are raised.
    QCoro::Task<QJsonObject> setFeature(QString key, bool on);

private:
    ApiClient& m_client;
};

// Reads and writes the organisation's business sectors.
class SectorsApi {
public:
    explicit SectorsApi(ApiClient& client) : m_client(client) {}
    // GET "/organization/sectors"; an answer that is not an object is a failure.
    QCoro::Task<QJsonObject> get();
    // PUT "/organization/sectors" with {"sectors": keys}.
    QCoro::Task<QJsonObject> set(QStringList keys);

private:
    ApiClient& m_client;
};

namespace organization {

// GET "/organization/features"; any failure gives the empty map.
QCoro::Task<FeatureMap> loadFeatures(ApiClient& client);
// The first declared sector unless "general" is among them; "general" when none
// is declared or on any failure.
QCoro::Task<QString> loadPrimarySector(ApiClient& client);
// The "sectors" list of an answer (texts only; absent gives empty).
QStringList sectorKeys(const QJsonObject& answer);

} // namespace organization
