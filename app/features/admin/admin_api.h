#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class ApiClient;

// The platform administrators' writes and the two reads that take an argument,
// all under "/admin/". Ids and keys go into paths as one encoded segment.
class AdminApi {
public:
    explicit AdminApi(ApiClient& client) : m_client(&client) {}

    // GET "/admin/organizations/<id>": an organisation's detail. It shows its
    // members' accounts, and so settles a suspension of one whose answer was
    // lost, wherever it was made.
    QCoro::Task<QJsonObject> organisation(QString id);
    // GET "/admin/activity" with "limit" = "100", and "orgId" only when given.
    QCoro::Task<QList<QJsonObject>> activity(std::optional<QString> orgId);
    // GET "/admin/users" with "q" = the text unchanged.
    QCoro::Task<QList<QJsonObject>> searchUsers(QString text);
    // PATCH "/admin/users/<id>/active" {"active"}.
    QCoro::Task<QJsonValue> setActive(QString userId, bool active);
    // POST "/admin/impersonate/<id>" without a body; the answer must be an object.
    QCoro::Task<QJsonObject> impersonate(QString userId);
    // PATCH "/admin/settings/<key>" {"value"}.
    QCoro::Task<QJsonValue> setSetting(QString key, QString value);
    // PATCH "/admin/beta-access/settings" {"enabled"}.
    QCoro::Task<QJsonValue> setBetaSettings(bool enabled);
    // PATCH "/admin/beta-access/<id>" {"status"}.
    QCoro::Task<QJsonValue> setBetaStatus(QString id, QString status);
    // DELETE "/admin/beta-access/<id>".
    QCoro::Task<QJsonValue> deleteBetaRequest(QString id);
    // PUT "/admin/landing" {"content": {key: text}}.
    QCoro::Task<QJsonValue> saveLanding(QMap<QString, QString> content);

private:
    ApiClient* m_client;
};

namespace admin_json {
// The answer as a list of objects, or as an object; FormatError for another shape.
QList<QJsonObject> objects(const QJsonValue& answer);
QJsonObject object(const QJsonValue& answer);
} // namespace admin_json

extern const Provider<AdminApi> adminApiProvider;

// Read afresh once no screen watches them; never from a stored copy.
extern const FutureProvider<QJsonObject> adminOverviewProvider;
extern const FutureProvider<QList<QJsonObject>> adminSettingsProvider;
extern const FutureProvider<QList<QJsonObject>> adminOrganizationsProvider;
extern const FutureProviderFamily<QJsonObject, QString> adminOrgDetailProvider;
extern const FutureProviderFamily<QList<QJsonObject>, std::optional<QString>> adminActivityProvider;
extern const FutureProvider<QList<QJsonObject>> adminLandingProvider;
extern const FutureProvider<QJsonObject> adminBetaRequestsProvider;
