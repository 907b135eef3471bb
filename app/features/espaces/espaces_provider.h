#pragma once

#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"

#include <QList>

// The organisation's spaces (EspacesApi::lister: answered from the last good
// copy when the backend cannot be reached), in the backend's order. Dropped
// when nothing watches it.
extern const FutureProvider<QList<EspaceRecord>> espacesProvider;
