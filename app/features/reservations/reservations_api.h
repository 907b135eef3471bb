#pragma once

#include "core/offline/offline_queue.h"
#include "features/reservations/reservation_draft.h"
#include "features/reservations/reservation_record.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// The reservations as the backend knows them.
class ReservationsApi {
public:
    static constexpr auto kPath = "/event/reservations";
    // The kind of a queued creation.
    static constexpr auto kKind = "reservation";

    explicit ReservationsApi(ApiClient& client) : m_client(client) {}

    // GET "/event/reservations" (with "statut" when given), in the backend's order,
    // answered from the last good copy when the backend cannot be reached.
    // Elements that are not objects are left out; an answer that is not an array
    // is a FormatError.
    QCoro::Task<QList<ReservationRecord>> lister(std::optional<QString> statut);

    // Posts the draft's creation request at once when online, else queues it
    // (kind "reservation", label "Réservation <event name>") to be replayed.
    // Throws NumberFormatError when a number field does not read, ApiException
    // when the backend refuses it (nothing is queued then).
    QCoro::Task<offline_queue::SendResult> creer(ReservationDraft draft,
                                                 ProviderContainer& container = providers());

private:
    ApiClient& m_client;
};
