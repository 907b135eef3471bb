/*
 * Registers a document through the shared API client and turns a failed request or an unusable
 * answer into an empty Verification, so that the form can still offer its PDF; also derives the
 * site address sent along.
 */
#include "features/documents/documents_api.h"

#include "core/api/api_client.h"
#include "core/api/api_config.h"

using namespace Qt::StringLiterals;

namespace documents_api {

QCoro::Task<Verification> enregistrer(QJsonObject body) {
    QJsonValue answer;
    try {
        const QString path = u"/documents"_s;
        answer = co_await apiClient().post(path, body);
    } catch (...) {
        co_return Verification{};
    }
    const QJsonObject o = answer.toObject();
    const QJsonValue code = o.value(u"code"_s);
    if (!answer.isObject() || !code.isString())
        co_return Verification{};
    const QJsonValue url = o.value(u"url"_s);
    co_return Verification{code.toString(),
                           url.isString() ? std::optional<QString>(url.toString()) : std::nullopt};
}

QString baseUrl() {
    try {
        return ApiConfig::marketplaceHost()
            .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                      QUrl::StripTrailingSlash)
            .toString();
    } catch (const ConfigException&) {
        // Without a usable host setting the address is empty, and the registration is still sent
        // with it.
        return {};
    }
}

} // namespace documents_api
