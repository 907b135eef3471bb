#pragma once

#include "core/providers/provider.h"
#include "features/espaces/espace_record.h"

#include <QList>

// The organisation's spaces (EspacesApi::lister: answered from the last good
// copy when the backend cannot be reached), in the backend's order. Dropped
// when nothing watches it.
extern const FutureProvider<QList<EspaceRecord>> espacesProvider;

// One space, read afresh (GET "/event/espaces/<id>"), by id; an answer that is
// not an object fails it. Dropped when nothing watches it.
extern const FutureProviderFamily<EspaceRecord, QString> espaceDetailProvider;
