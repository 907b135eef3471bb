/*
 * Turns the platform monitor's offline signal into a stream, and that stream into a plain boolean;
 * both are kept across sessions.
 */
#include "core/offline/connectivity_providers.h"

#include "platform/connectivity.h"
#include "platform/platform.h"

const StreamProvider<bool> connectivityProvider{
    [](Ref ref, StreamSink<bool> sink) {
        Connectivity& monitor = platform::connectivity();
        auto connection = QObject::connect(&monitor, &Connectivity::offlineChanged,
                                           [sink](bool offline) { sink.add(offline); });
        ref.onDispose([connection] { QObject::disconnect(connection); });
        // Read after connecting, so that a change between the two steps is not missed; at worst
        // the same value is added twice.
        sink.add(monitor.isOffline());
    },
    {.outlivesSession = true}};

const Provider<bool> isOfflineProvider{[](Ref ref) { return ref.watch(connectivityProvider).valueOr(false); },
                                       {.outlivesSession = true}};
