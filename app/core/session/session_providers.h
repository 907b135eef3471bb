#pragma once

#include "core/api/api_client.h"
#include "core/providers/provider.h"

#include <QString>
#include <optional>

// The shared REST client, for code that reaches services through providers.
extern const Provider<ApiClient*> apiClientProvider;

// The display name of the user a platform administrator is impersonating, or
// none; follows ImpersonationNotifier.
extern const StreamProvider<std::optional<QString>> impersonationProvider;
