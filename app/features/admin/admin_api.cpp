/*
 * Turns the administration screens' requests into HTTP calls and checks the shape of the answers
 * that are read as lists or objects. Writes return the raw JSON value, while the other reads pass
 * through the two helpers, which throw on an unexpected shape. The providers at the end are what
 * screens watch: plain ones fetch a fixed path, and the two families go through AdminApi because
 * their request depends on an argument.
 */
#include "features/admin/admin_api.h"

#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/session/session_providers.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace admin_json {

// A single item that isn't an object rejects the whole answer, so callers never get a partial
// list. An empty array is valid and gives an empty list.
QList<QJsonObject> objects(const QJsonValue& answer) {
    if (!answer.isArray())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    QList<QJsonObject> items;
    const QJsonArray array = answer.toArray();
    items.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        items << item.toObject();
    }
    return items;
}

// Null, a missing value or an array throws here, where toObject() alone would quietly give an
// empty object.
QJsonObject object(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    return answer.toObject();
}

} // namespace admin_json

QCoro::Task<QList<QJsonObject>> AdminApi::activity(std::optional<QString> orgId) {
    QueryParams query;
    query.insert(u"limit"_s, u"100"_s);
    // An absent id and an empty one differ: nullopt leaves the parameter out, while an empty
    // string is still sent as "orgId".
    if (orgId)
        query.insert(u"orgId"_s, *orgId);
    co_return admin_json::objects(co_await m_client->get(u"/admin/activity"_s, query));
}

QCoro::Task<QList<QJsonObject>> AdminApi::searchUsers(QString text) {
    QueryParams query;
    query.insert(u"q"_s, text);
    co_return admin_json::objects(co_await m_client->get(u"/admin/users"_s, query));
}

QCoro::Task<QJsonValue> AdminApi::setActive(QString userId, bool active) {
    const QString path = u"/admin/users/"_s + pathSegment(userId) + u"/active"_s;
    const QJsonObject body{{u"active"_s, active}};
    co_return co_await m_client->patch(path, body);
}

QCoro::Task<QJsonObject> AdminApi::organisation(QString id) {
    // Taken before the request is sent, since outcomeSeen() needs the start of the exchange; taken
    // after the await, it would mark the answer's arrival instead.
    const quint64 started = ActionKey::exchangeStarting();
    const QJsonObject detail =
        admin_json::object(co_await m_client->get(u"/admin/organizations/"_s + pathSegment(id)));
    // Its members' accounts, each under its membership: a list of accounts, filtered.
    QJsonArray accounts;
    // A detail without "memberships" gives an empty array, so the loop adds nothing.
    for (const QJsonValue& membership : detail.value(u"memberships"_s).toArray())
        accounts.append(membership.toObject().value(u"user"_s));
    // The key is the one for GET "/admin/users" with this "orgId", so the accounts are reported as
    // if that filtered list had been read.
    ActionKey::outcomeSeen(ApiClient::_cacheKeyFor(u"/admin/users"_s, {{u"orgId"_s, id}}), started, accounts);
    co_return detail;
}

QCoro::Task<QJsonObject> AdminApi::impersonate(QString userId) {
    const QString path = u"/admin/impersonate/"_s + pathSegment(userId);
    co_return admin_json::object(co_await m_client->post(path));
}

QCoro::Task<QJsonValue> AdminApi::setSetting(QString key, QString value) {
    const QString path = u"/admin/settings/"_s + pathSegment(key);
    const QJsonObject body{{u"value"_s, value}};
    co_return co_await m_client->patch(path, body);
}

QCoro::Task<QJsonValue> AdminApi::setBetaSettings(bool enabled) {
    const QJsonObject body{{u"enabled"_s, enabled}};
    co_return co_await m_client->patch(u"/admin/beta-access/settings"_s, body);
}

QCoro::Task<QJsonValue> AdminApi::setBetaStatus(QString id, QString status) {
    const QString path = u"/admin/beta-access/"_s + pathSegment(id);
    const QJsonObject body{{u"status"_s, status}};
    co_return co_await m_client->patch(path, body);
}

QCoro::Task<QJsonValue> AdminApi::deleteBetaRequest(QString id) {
    const QString path = u"/admin/beta-access/"_s + pathSegment(id);
    co_return co_await m_client->del(path);
}

QCoro::Task<QJsonValue> AdminApi::saveLanding(QMap<QString, QString> content) {
    QJsonObject texts;
    // An empty map still sends {"content": {}}.
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        texts.insert(it.key(), it.value());
    const QJsonObject body{{u"content"_s, texts}};
    co_return co_await m_client->put(u"/admin/landing"_s, body);
}

// AdminApi holds just a pointer to the client, so copies are cheap but the client must outlive
// them.
const Provider<AdminApi> adminApiProvider{[](Ref ref) { return AdminApi(*ref.read(apiClientProvider)); },
                                          {.outlivesSession = true}};

namespace {

// The path is taken by value because callers pass a temporary: a coroutine copies such a parameter
// into its frame, whereas a reference would dangle after the first suspension.
QCoro::Task<QList<QJsonObject>> readList(QString path) {
    co_return admin_json::objects(co_await apiClient().get(path));
}

QCoro::Task<QJsonObject> readObject(QString path) {
    co_return admin_json::object(co_await apiClient().get(path));
}

} // namespace

const FutureProvider<QJsonObject> adminOverviewProvider{[](Ref) { return readObject(u"/admin/overview"_s); },
                                                        {.autoDispose = true}};

const FutureProvider<QList<QJsonObject>> adminSettingsProvider{
    [](Ref) { return readList(u"/admin/settings"_s); }, {.autoDispose = true}};

const FutureProvider<QList<QJsonObject>> adminOrganizationsProvider{
    [](Ref) { return readList(u"/admin/organizations"_s); }, {.autoDispose = true}};

const FutureProviderFamily<QJsonObject, QString> adminOrgDetailProvider{
    [](Ref ref, QString id) -> QCoro::Task<QJsonObject> {
        // A local copy keeps the object alive in this coroutine's frame while its member coroutine
        // runs.
        AdminApi api = ref.read(adminApiProvider);
        co_return co_await api.organisation(id);
    },
    {.autoDispose = true}};

// The optional id is the family's key: nullopt is the log of the whole platform, kept apart from
// the log of each organisation.
const FutureProviderFamily<QList<QJsonObject>, std::optional<QString>> adminActivityProvider{
    [](Ref ref, std::optional<QString> orgId) -> QCoro::Task<QList<QJsonObject>> {
        AdminApi api = ref.read(adminApiProvider);
        co_return co_await api.activity(orgId);
    },
    {.autoDispose = true}};

const FutureProvider<QList<QJsonObject>> adminLandingProvider{
    [](Ref) { return readList(u"/admin/landing"_s); }, {.autoDispose = true}};

// An object rather than a list: the beta screen reads "items", "settings" and "pending" from it.
const FutureProvider<QJsonObject> adminBetaRequestsProvider{
    [](Ref) { return readObject(u"/admin/beta-access"_s); }, {.autoDispose = true}};
