#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class ProviderContainer;

// The organisation's branding (GET "/organization/branding"): kept for the
// session, dropped when it ends so the next organisation never sees this one's
// logo. An answer that is not an object is a failure. Field read: "logoUrl".
extern const FutureProvider<QJsonObject> orgBrandingProvider;

namespace org_branding {
// The logo's address, or empty when none is set.
QString logoUrl(const QJsonObject& branding);
} // namespace org_branding

namespace payout_api {

// PUT "/organization/branding" with {"logoUrl": address}, then reads the
// branding afresh. A refusal or a network failure is thrown.
QCoro::Task<> saveOrgLogo(ProviderContainer& container, QString logoUrl);

} // namespace payout_api
