/*
 * Talks to the backend about module switches and business sectors, with two ways of failing. The
 * API classes let errors through and reject an answer that is not an object, so a caller saving a
 * change learns that it failed. The loaders in organization catch everything and give a default,
 * so the providers built on them have a value to show.
 */
#include "core/modules/organization_api.h"

#include "core/api/api_client.h"
#include "core/modules/sector_info.h"

#include <QJsonArray>

namespace {

QJsonObject requireObject(const QJsonValue& answer) {
    if (!answer.isObject())
        throw DecodeException("réponse inattendue du serveur");
    return answer.toObject();
}

} // namespace

QCoro::Task<QJsonObject> FeaturesApi::setFeature(QString key, bool on) {
    QJsonObject body;
    body.insert(key, on);
    const QJsonValue answer = co_await m_client.put(QStringLiteral("/organization/features"), body);
    co_return requireObject(answer);
}

QCoro::Task<QJsonObject> SectorsApi::get() {
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/organization/sectors"));
    co_return requireObject(answer);
}

QCoro::Task<QJsonObject> SectorsApi::set(QStringList keys) {
    QJsonObject body;
    body.insert(QStringLiteral("sectors"), QJsonArray::fromStringList(keys));
    const QJsonValue answer = co_await m_client.put(QStringLiteral("/organization/sectors"), body);
    co_return requireObject(answer);
}

namespace organization {

QCoro::Task<FeatureMap> loadFeatures(ApiClient& client) {
    try {
        const QJsonValue answer = co_await client.get(QStringLiteral("/organization/features"));
        co_return answer.isObject() ? answer.toObject() : FeatureMap();
    } catch (...) {
        co_return FeatureMap();
    }
}

QStringList sectorKeys(const QJsonObject& answer) {
    QStringList keys;
    // A missing or non-array "sectors" becomes an empty array, so the loop simply does not run.
    for (const QJsonValue& v : answer.value(QLatin1String("sectors")).toArray())
        if (v.isString())
            keys.append(v.toString());
    return keys;
}

QCoro::Task<QString> loadPrimarySector(ApiClient& client) {
    const QString general = QLatin1String(sectors::kGeneral);
    try {
        // A named local, because get() works through this object's client reference while it is
        // suspended.
        SectorsApi api(client);
        const QJsonObject answer = co_await api.get();
        const QStringList keys = sectorKeys(answer);
        // ["maquis", "traiteur"] gives "maquis"; ["maquis", "general"] and [] both give "general".
        co_return (!keys.isEmpty() && !keys.contains(general)) ? keys.first() : general;
    } catch (...) {
        // Also reached when requireObject() rejects the answer.
        co_return general;
    }
}

} // namespace organization
