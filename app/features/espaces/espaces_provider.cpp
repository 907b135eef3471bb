#include "features/espaces/espaces_provider.h"

#include "core/api/api_client.h"
#include "features/espaces/espaces_api.h"

const FutureProvider<QList<EspaceRecord>> espacesProvider{[](Ref) -> QCoro::Task<QList<EspaceRecord>> {
                                                              EspacesApi api(apiClient());
                                                              co_return co_await api.lister();
                                                          },
                                                          {.autoDispose = true}};
