#include "core/offline/offline_queue.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/offline/connectivity_providers.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "platform/async_gate.h"
#include "platform/connectivity.h"
#include "platform/platform.h"

#include <QScopeGuard>
#include <QSet>

namespace {

// Keeps replays one at a time across the process, also across a reset of the
// notifier when a session ends.
AsyncGate& replayGate() {
    static AsyncGate* gate = new AsyncGate; // lives as long as the process
    return *gate;
}

// Sends one write, with its id as its idempotency key: a write whose answer was
// lost (the program stopped, the network dropped) is sent again with the same
// key, and the backend applies it once. A write with any other method is not
// sent: it leaves the queue as if it had been.
QCoro::Task<> send(ApiClient& api, const PendingWrite& write) {
    const bool known = write.method == QLatin1String("POST") || write.method == QLatin1String("PATCH") ||
                       write.method == QLatin1String("DELETE");
    if (!known)
        co_return;
    const bool withBody = write.method != QLatin1String("DELETE");
    ApiClient::RequestSender sender = ApiClient::withIdempotencyKey(
        ApiClient::sender(write.method.toLatin1(), withBody ? write.body : std::nullopt), write.id);
    const bool renewable =
        !withBody || write.method != QLatin1String("POST") || !write.path.startsWith(QLatin1String("/auth/"));
    co_await api._requestWithRetry(write.path, std::move(sender), renewable, ApiClient::kDefaultTimeout);
}

enum class Outcome { Sent, Dropped, Stop };

struct Replayed {
    Outcome outcome = Outcome::Sent;
    std::exception_ptr failure;
};

QCoro::Task<Replayed> replayOne(ApiClient& api, const PendingWrite& write) {
    try {
        co_await send(api, write);
        co_return Replayed{};
    } catch (const ApiException& e) {
        // Refused for good: replaying it again would never pass.
        if (e.statusCode() < 500 && e.statusCode() != 401)
            co_return Replayed{Outcome::Dropped, std::current_exception()};
        co_return Replayed{Outcome::Stop, std::current_exception()};
    } catch (...) {
        // No answer, a server failure or an ended session: the rest waits.
        co_return Replayed{Outcome::Stop, std::current_exception()};
    }
}

} // namespace

const AsyncNotifierProvider<OfflineQueueNotifier> pendingWritesProvider;

const Provider<int> pendingCountProvider{
    [](Ref ref) { return int(ref.watch(pendingWritesProvider).valueOr({}).size()); }};

QCoro::Task<QList<PendingWrite>> OfflineQueueNotifier::build() {
    if (!m_sessionCleared) {
        // What the clearing left on the device is the queue from now on.
        std::weak_ptr<OfflineQueueNotifier> weak =
            std::static_pointer_cast<OfflineQueueNotifier>(keepAlive());
        m_sessionCleared =
            QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, [weak] {
                if (auto self = weak.lock())
                    self->setState(AsyncValue<QList<PendingWrite>>::fromData(pending_queue::load()));
            });
    }
    co_return pending_queue::load();
}

OfflineQueueNotifier::~OfflineQueueNotifier() {
    QObject::disconnect(m_sessionCleared);
}

QCoro::Task<> OfflineQueueNotifier::enqueue(PendingWrite write) {
    auto keep = keepAlive();
    co_await future();
    pending_queue::append(write);
    QList<PendingWrite> writes = state().valueOr({});
    writes.append(std::move(write));
    setState(AsyncValue<QList<PendingWrite>>::fromData(std::move(writes)));
}

QCoro::Task<int> OfflineQueueNotifier::synchroniser() {
    const ReplayReport report = co_await replay();
    co_return report.sent;
}

QCoro::Task<ReplayReport> OfflineQueueNotifier::replay() {
    auto keep = keepAlive();
    // The replay sends under the session it started in, and stops when that one
    // ends or switches, also while it waits for its turn or reads the keychain.
    const quint64 generation = session::generation();
    AsyncGate& gate = replayGate();
    co_await gate.acquire();
    auto release = qScopeGuard([&gate] { gate.release(); });

    // Lists held for a session that has ended wait for that account to sign in again.
    ReplayReport report;
    // The queued writes are the signed-in account's, never a viewed user's.
    if (platform::connectivity().isOffline() || session::deviceListsHeld() || session::viewingAs())
        co_return report;
    // One left by an earlier run is known from the keychain, once the boundary under way has written it.
    co_await session::untilSettled();
    bool viewing = true;
    try {
        viewing = co_await ImpersonationService::active();
    } catch (const std::exception&) {
        // Unreadable credentials: nothing could be sent anyway.
    }
    if (viewing || !session::isCurrent(generation))
        co_return report;
    co_await future();
    const QList<PendingWrite> queue = pending_queue::load();
    if (queue.isEmpty())
        co_return report;

    ApiClient& api = apiClient();
    bool removed = false;
    for (const PendingWrite& write : queue) {
        if (!session::isCurrent(generation))
            break;
        const Replayed replayed = co_await replayOne(api, write);
        if (replayed.outcome == Outcome::Stop) {
            report.stoppedBy = replayed.failure;
            break;
        }
        if (replayed.outcome == Outcome::Sent) {
            ++report.sent;
        } else {
            ++report.refused;
            report.refusal = replayed.failure;
        }
        // Recorded at once, so that a write is never sent again, even if the
        // program closes before the replay ends.
        pending_queue::markSettled(write.id);
        removed = true;
    }
    pending_queue::settle();
    // What was queued meanwhile stays; after the session ended nothing is published.
    if (removed && session::isCurrent(generation))
        setState(AsyncValue<QList<PendingWrite>>::fromData(pending_queue::load()));
    co_return report;
}

namespace offline_queue {

QCoro::Task<SendResult> sendOrQueue(ProviderContainer& container, QString path,
                                    std::optional<QJsonObject> body, QString label, QString kind) {
    // Made first: its id goes with the first attempt too, so that a write that
    // reached the backend without an answer is not applied again on the replay.
    PendingWrite write = PendingWrite::create(QStringLiteral("POST"), path, body, label, kind);
    // Kept on the device before its first byte leaves: a program stopped
    // before the answer replays it with the same key (pending_queue::load).
    std::optional<QString> inFlight;
    auto release = qScopeGuard([&inFlight] {
        if (inFlight)
            pending_queue::releaseInFlight(*inFlight);
    });
    if (!container.read(isOfflineProvider)) {
        pending_queue::holdInFlight(write);
        inFlight = write.id;
        try {
            const QJsonValue answer =
                co_await apiClient().post(path, body, ApiClient::kDefaultTimeout, write.id);
            co_return SendResult{answer, false};
        } catch (const ApiException&) {
            // A 500, or a gateway's 502 or 504, may hide a write carried out: it
            // waits with its key, like a lost answer. Any other refusal is the answer.
            if (!mayHaveLanded(std::current_exception()))
                throw;
        } catch (...) {
            // No answer: the write waits for the network.
        }
    }
    auto queue = container.read(pendingWritesProvider.notifier());
    // In the queue before it leaves the in-flight record (release, on return).
    co_await queue->enqueue(std::move(write));
    co_return SendResult{QJsonValue(QJsonValue::Undefined), true};
}

void replayInBackground(ProviderContainer& container) {
    [](std::shared_ptr<OfflineQueueNotifier> queue) -> QCoro::Task<> {
        try {
            co_await queue->synchroniser();
        } catch (...) {
            // Nobody waits for this replay; the queue stays for the next one.
        }
    }(container.read(pendingWritesProvider.notifier()));
}

QList<PendingWrite> pendingOfKind(const Ref& ref, const QString& kind) {
    QList<PendingWrite> writes;
    for (const PendingWrite& write : ref.watch(pendingWritesProvider).valueOr({}))
        if (write.kind == kind)
            writes.append(write);
    return writes;
}

} // namespace offline_queue
