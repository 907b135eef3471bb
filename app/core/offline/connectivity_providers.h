#pragma once

#include "core/providers/provider.h"

// True while the device is offline, following the platform's connectivity
// monitor from its first read on.
extern const StreamProvider<bool> connectivityProvider;
// The latest value of connectivityProvider; false until one has arrived.
extern const Provider<bool> isOfflineProvider;
