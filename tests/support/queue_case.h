#pragma once

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/test_env.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QVBoxLayout>
#include <memory>

// The offline queue's trials: the process's queue, the device's network
// switched, a reservation made while offline, and the sync bar on screen.
namespace queue_case {

inline const QString kReservations = QStringLiteral("/event/reservations");

// The trial as it starts: the backend holding no reservation, nor anything at `others`.
inline void start(testenv::AppFixture& f, const QStringList& others = {}) {
    f.start();
    f.backend().setCollection(kReservations, {});
    for (const QString& path : others)
        f.backend().setCollection(path, {});
}

// The trial's end, once what the backend still holds back is let go.
inline void stopReleasing(testenv::AppFixture& f) {
    f.backend().releaseHeld();
    f.stop();
}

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

// The queue as the device stores it, the writes readable.
inline QList<PendingWrite> stored() {
    return pending_queue::readable(
        pending_queue::parse(platform::preferences().getString(pending_queue::kKey)));
}

// The sync bar alone in a shown window of 600×200, which `window` then holds.
inline PendingSyncBar* barShown(std::unique_ptr<QWidget>& window) {
    window = std::make_unique<QWidget>();
    window->resize(600, 200);
    auto* bar = new PendingSyncBar;
    (new QVBoxLayout(window.get()))->addWidget(bar);
    window->show();
    return bar;
}

// What a sync bar newly shown in `window` tells as it comes (what a
// background replay kept for it), once its posted work has run.
inline QString toldByANewBar(std::unique_ptr<QWidget>& window) {
    barShown(window);
    testenv::runPosted();
    return SnackBar::current() ? SnackBar::current()->text() : QString();
}

} // namespace queue_case
