/*
 * Turns a reservation id into its badge list by awaiting a BadgesApi that lives in the coroutine's
 * frame.
 */
#include "features/reservations/badges_provider.h"

#include "core/api/api_client.h"
#include "features/reservations/badges_api.h"

const FutureProviderFamily<QList<QJsonObject>, QString> badgesProvider{
    [](Ref, QString reservationId) -> QCoro::Task<QList<QJsonObject>> {
        BadgesApi api(apiClient());
        co_return co_await api.lister(reservationId);
    },
    {.autoDispose = true}};
