#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>

// What the host's marketplace pages sum up elsewhere (the profile's rows).
// Each is read again when watched anew, and an answer that is not an object
// is a failure.

// The host's marketplace promotions: GET "/host/promotions?app=event"
// (keys "items", "targets", "titles").
extern const FutureProvider<QJsonObject> hostPromotionsProvider;

namespace disputes_screen {
// The count of customer disputes: GET "/host/disputes/count" (keys
// "awaitingReply" and "open").
extern const FutureProvider<QJsonObject> hostDisputeCountProvider;
} // namespace disputes_screen
