/*
 * Fetches the organisation's branding through a provider, picks the logo's address out of it, and
 * saves a new one.
 */
#include "core/models/org_branding.h"

#include "core/api/api_client.h"

const FutureProvider<QJsonObject> orgBrandingProvider{[](Ref) -> QCoro::Task<QJsonObject> {
    const QJsonValue answer = co_await apiClient().get(QStringLiteral("/organization/branding"));
    if (!answer.isObject())
        throw FormatError("image de marque illisible");
    co_return answer.toObject();
}};

namespace org_branding {

QString logoUrl(const QJsonObject& branding) {
    // An absent key or a value that is not a text gives an empty string.
    return branding.value(QLatin1String("logoUrl")).toString();
}

} // namespace org_branding

namespace payout_api {

QCoro::Task<> saveOrgLogo(ProviderContainer& container, QString logoUrl) {
    // Named locals across the suspension: GCC 12 mishandles temporaries there.
    QJsonObject body;
    body.insert(QStringLiteral("logoUrl"), logoUrl);
    const QString path = QStringLiteral("/organization/branding");
    co_await apiClient().put(path, body);
    // Reached only once the PUT has succeeded; if it throws, the branding already read stays in
    // place.
    container.invalidate(orgBrandingProvider);
}

} // namespace payout_api
