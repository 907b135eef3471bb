#pragma once

#include "core/providers/provider.h"
#include "features/reservations/reservation_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct PendingWrite;

// The reservations to list for one status (none: every status), read by
// ReservationsApi::lister.
// For every status and for "OPTION" the list opens with one row per queued
// creation, in queue order, before the backend's records; it is computed again
// whenever the offline queue changes. Each status is read and cached apart.
//   providers().invalidate(reservationsProvider);            // every status
//   watched providers().invalidate(reservationsProvider(std::nullopt));
extern const FutureProviderFamily<QList<ReservationRecord>, std::optional<QString>> reservationsProvider;

namespace reservations_screen {

// A queued creation shaped as a reservation record, marked "_pending".
QJsonObject _pendingResaMap(const PendingWrite& write);

} // namespace reservations_screen
