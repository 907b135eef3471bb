#pragma once

#include "core/providers/provider.h"

#include <QJsonArray>

// The organisation's spaces (GET "/event/espaces", answered from the last good
// copy when the backend cannot be reached), each a space record, in the
// backend's order. Dropped when nothing watches it.
extern const FutureProvider<QJsonArray> espacesProvider;
