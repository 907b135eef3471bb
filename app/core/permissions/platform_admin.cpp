/*
 * Fetches the account from the backend and reduces it to one flag for watchers.
 */
#include "core/permissions/platform_admin.h"

#include "core/api/api_client.h"

const FutureProvider<bool> isPlatformAdminProvider{
    [](Ref) -> QCoro::Task<bool> {
        try {
            const QJsonValue me = co_await apiClient().get(QStringLiteral("/auth/me"));
            // A missing field, or one that is no boolean (the text "true"), gives false.
            co_return me[QLatin1String("isPlatformAdmin")].toBool(false);
        } catch (const std::exception&) {
            co_return false;
        }
    },
    {.autoDispose = true}};
