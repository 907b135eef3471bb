/*
 * Exposes the shared API client and the name held by ImpersonationNotifier as providers that both
 * outlive a session.
 */
#include "core/session/session_providers.h"

#include "core/session/impersonation_notifier.h"

const Provider<ApiClient*> apiClientProvider{[](Ref) { return &apiClient(); }, {.outlivesSession = true}};

const StreamProvider<std::optional<QString>> impersonationProvider{
    [](Ref ref, StreamSink<std::optional<QString>> sink) {
        ImpersonationNotifier& notifier = ImpersonationNotifier::instance();
        auto connection = QObject::connect(&notifier, &ImpersonationNotifier::changed,
                                           [sink, &notifier] { sink.add(notifier.name()); });
        ref.onDispose([connection] { QObject::disconnect(connection); });
        // Qt never replays a past signal, so the name already held is sent once by hand after
        // connecting.
        sink.add(notifier.name());
    },
    {.outlivesSession = true}};
