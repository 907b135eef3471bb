/*
 * Defines the two reads behind the spaces' screens: the list goes through EspacesApi, the detail
 * straight to the client.
 */
#include "features/espaces/espaces_provider.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/espaces/espaces_api.h"

#include <QJsonObject>

const FutureProvider<QList<EspaceRecord>> espacesProvider{[](Ref) -> QCoro::Task<QList<EspaceRecord>> {
                                                              // Lives in this coroutine's frame, so it outlasts
                                                              // the awaited lister().
                                                              EspacesApi api(apiClient());
                                                              co_return co_await api.lister();
                                                          },
                                                          {.autoDispose = true}};

const FutureProviderFamily<EspaceRecord, QString> espaceDetailProvider{
    [](Ref, QString id) -> QCoro::Task<EspaceRecord> {
        const QJsonValue answer =
            co_await apiClient().get(QStringLiteral("/event/espaces/") + pathSegment(id));
        // toObject() gives an empty object for any other kind, which the lenient fromJson would
        // read as a space named "?".
        if (!answer.isObject())
            throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
        co_return EspaceRecord::fromJson(answer.toObject());
    },
    {.autoDispose = true}};
