#pragma once

#include "core/providers/provider.h"

// Whether the signed-in account administers the platform: the top-level
// "isPlatformAdmin" of GET "/auth/me" is true. Any failure gives false.
// Dropped when nothing watches it.
extern const FutureProvider<bool> isPlatformAdminProvider;
