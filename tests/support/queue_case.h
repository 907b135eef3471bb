#pragma once

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "platform/connectivity.h"
#include "support/app_fixture.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QJsonObject>

// The offline queue's trials: the process's queue, the device's network
// switched, and a reservation made while offline.
namespace queue_case {

inline const QString kReservations = QStringLiteral("/event/reservations");

inline std::shared_ptr<OfflineQueueNotifier> queue() {
    return providers().read(pendingWritesProvider.notifier());
}

inline void setOffline(testenv::AppFixture& f, bool offline) {
    f.env.connectivity->setOffline(offline);
    QCoreApplication::processEvents();
}

// The reservation `name` made while offline, then the network back; whether it was queued.
inline bool queueOffline(testenv::AppFixture& f, const QString& name) {
    setOffline(f, true);
    const offline_queue::SendResult made = testenv::await(
        offline_queue::sendOrQueue(providers(), kReservations, QJsonObject{{"nomEvenement", name}},
                                   QStringLiteral("Réservation ") + name, QStringLiteral("reservation")));
    setOffline(f, false);
    return made.queued;
}

} // namespace queue_case
