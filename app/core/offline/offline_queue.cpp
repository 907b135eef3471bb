#include "core/offline/offline_queue.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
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
#include <optional>

namespace {

// Keeps replays one at a time across the process, also across a reset of the
// notifier when a session ends.
AsyncGate& replayGate() {
    static AsyncGate* gate = new AsyncGate; // lives as long as the process
    return *gate;
}

// Sends one write under its key (PendingWrite::sendingKey): a write whose answer was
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
        ApiClient::sender(write.method.toLatin1(), withBody ? write.body : std::nullopt), write.sendingKey());
    const bool renewable =
        !withBody || write.method != QLatin1String("POST") || !write.path.startsWith(QLatin1String("/auth/"));
    co_await api._requestWithRetry(write.path, std::move(sender), renewable, ApiClient::kDefaultTimeout);
}

// The owner of the session in use, the keychain's word once the boundary under
// way has written it (a "Voir comme" left by an earlier run included); none
// when the keychain cannot be read.
QCoro::Task<std::optional<WriteOwner>> sessionOwner() {
    for (;;) {
        co_await session::untilSettled();
        const quint64 generation = session::generation();
        std::optional<QString> viewed;
        try {
            viewed = co_await ImpersonationService::viewedAccount();
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
        // Read again when a boundary came meanwhile: the owner is the session's that sends.
        if (session::isCurrent(generation))
            co_return WriteOwner{session::storeAccount(), viewed.value_or(QString())};
    }
}

// The owner as known in memory, for what is shown: the account in use and the view of this run.
WriteOwner shownOwner() {
    return {session::storeAccount(), ImpersonationNotifier::instance().viewed().value_or(QString())};
}

// The writes of the queue that the session in use would send.
QList<PendingWrite> shownQueue() {
    return pending_queue::ownedBy(pending_queue::load(), shownOwner().viewed);
}

// A write sent at once under its key: its answer, or what left it unanswered.
struct Sent {
    QJsonValue answer;
    std::exception_ptr failure;
};

QCoro::Task<Sent> sendKeyed(const PendingWrite& write) {
    try {
        const QJsonValue answer =
            co_await apiClient().post(write.path, write.body, ApiClient::kDefaultTimeout, write.sendingKey());
        co_return Sent{answer, nullptr};
    } catch (...) {
        co_return Sent{QJsonValue(), std::current_exception()};
    }
}

// The status the backend answered with `failure`, none when it did not answer.
std::optional<int> answeredStatus(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

// The backend answered a refusal that carried nothing out.
bool refusedBeforeWriting(const std::exception_ptr& failure) {
    const std::optional<int> status = answeredStatus(failure);
    return status && !answerMayHaveLanded(*status);
}

// The backend's answer to a copy under the write's key says nothing of an
// earlier sending of it.
bool saysNothingOfTheFirst(const std::exception_ptr& failure) {
    const std::optional<int> status = answeredStatus(failure);
    return status && saysNothingOfAnEarlierSending(*status);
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
        // Refused for good: replaying it again would never pass. Anything
        // else (a rate limit, a renewal refused, a 5xx…) stops the rest.
        if (refusedForGood(e.statusCode()))
            co_return Replayed{Outcome::Dropped, std::current_exception()};
        co_return Replayed{Outcome::Stop, std::current_exception()};
    } catch (...) {
        // No answer, a server failure or an ended session: the rest waits.
        co_return Replayed{Outcome::Stop, std::current_exception()};
    }
}

} // namespace

BackgroundReplays& BackgroundReplays::instance() {
    static BackgroundReplays* replays = new BackgroundReplays; // lives as long as the process
    return *replays;
}

void BackgroundReplays::tell(const ReplayReport& report) {
    ReplayReport told = report;
    // What was sent is news only to the session that sent it.
    if (report.owner != shownOwner())
        told.sent = 0;
    emit refused(told);
}

void BackgroundReplays::tellKept() {
    emit kept();
}

WriteOwner BackgroundReplays::owner() {
    return shownOwner();
}

void BackgroundReplays::tellOnlyBy(QObject* teller) {
    m_teller = teller;
    // Queued: what it left is told once it has gone for good, not from inside its destruction.
    connect(teller, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &BackgroundReplays::tellKept, Qt::QueuedConnection); });
}

void BackgroundReplays::tellUntold(const std::function<bool(const pending_queue::Refusals&)>& tell,
                                   const QObject* by) {
    tellUntoldSome(
        [&tell](const pending_queue::Refusals& refused) { return tell(refused) ? refused.count() : 0; }, by);
}

void BackgroundReplays::tellUntoldSome(const std::function<qsizetype(const pending_queue::Refusals&)>& tell,
                                       const QObject* by) {
    if (const QObject* teller = instance().m_teller; teller && teller != by)
        return;
    pending_queue::tellSomeRefusals(shownOwner().viewed, tell);
}

const AsyncNotifierProvider<OfflineQueueNotifier> pendingWritesProvider;

const Provider<int> pendingCountProvider{
    [](Ref ref) { return int(ref.watch(pendingWritesProvider).valueOr({}).size()); }};

const Provider<QList<PendingWrite>> writesWaitingForAViewProvider{[](Ref ref) {
    ref.watch(pendingWritesProvider);
    // Shown in the account's own session only: a view shows the viewed account's.
    const QString viewed = shownOwner().viewed;
    if (!viewed.isEmpty())
        return QList<PendingWrite>();
    try {
        return pending_queue::inScope(pending_queue::load(), viewed, WriteScope::ViewOfOther);
    } catch (const std::exception&) {
        return QList<PendingWrite>();
    }
}};

QCoro::Task<QList<PendingWrite>> OfflineQueueNotifier::build() {
    if (!m_sessionCleared) {
        // What the clearing left on the device is the queue from now on.
        std::weak_ptr<OfflineQueueNotifier> weak =
            std::static_pointer_cast<OfflineQueueNotifier>(keepAlive());
        m_sessionCleared =
            QObject::connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, [weak] {
                if (auto self = weak.lock())
                    self->setState(AsyncValue<QList<PendingWrite>>::fromData(shownQueue()));
            });
    }
    co_return shownQueue();
}

OfflineQueueNotifier::~OfflineQueueNotifier() {
    QObject::disconnect(m_sessionCleared);
}

QCoro::Task<> OfflineQueueNotifier::enqueue(PendingWrite write) {
    auto keep = keepAlive();
    co_await future();
    pending_queue::append(write);
    // Another owner's write waits unseen by this session.
    if (!write.ownedBy(shownOwner().viewed))
        co_return;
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
    if (platform::connectivity().isOffline() || session::deviceListsHeld() || session::noAccount())
        co_return report;
    // Each write goes only under the session of its owner (its account, and
    // the account it viewed): the others wait for theirs. A "Voir comme" left
    // by an earlier run is known from the keychain; unreadable, nothing is sent.
    const std::optional<WriteOwner> owner = co_await sessionOwner();
    if (!owner || !session::isCurrent(generation))
        co_return report;
    co_await future();
    const QList<PendingWrite> queue = pending_queue::ownedBy(pending_queue::load(), owner->viewed);
    if (queue.isEmpty())
        co_return report;
    report.owner = *owner;

    ApiClient& api = apiClient();
    const pending_queue::MaybeReceived marked = pending_queue::maybeReceived();
    bool removed = false;
    for (const PendingWrite& write : queue) {
        if (!session::isCurrent(generation))
            break;
        // Marked before it leaves: a program stopped before its answer keeps
        // it as one the backend may have received. The mark goes with the
        // write; a sending turned away unwritten takes it back.
        const bool markedBefore = marked.contains(write);
        if (!markedBefore)
            pending_queue::markMaybeReceived(write);
        const Replayed replayed = co_await replayOne(api, write);
        if (replayed.outcome == Outcome::Stop) {
            if (!markedBefore && !mayHaveLanded(replayed.failure))
                pending_queue::unmarkMaybeReceived(write);
            report.stoppedBy = replayed.failure;
            break;
        }
        if (replayed.outcome == Outcome::Sent) {
            ++report.sent;
        } else {
            ++report.refused;
            // Kept to be told, and so dealt with, whatever stops the program
            // or the session before a screen tells it.
            pending_queue::recordRefusal(write, userMessage(replayed.failure));
        }
        // Recorded at once, so that a write is never sent again, even if the
        // program closes before the replay ends.
        pending_queue::markSettled(write);
        removed = true;
        // Shown gone at once too: carried out, it is listed from the backend
        // while the next writes are on their way, never beside its queued copy.
        if (session::isCurrent(generation)) {
            QList<PendingWrite> shown = state().valueOr({});
            if (shown.removeIf([&write](const PendingWrite& w) { return w.sameWrite(write); }) > 0)
                setState(AsyncValue<QList<PendingWrite>>::fromData(std::move(shown)));
        }
    }
    pending_queue::settle();
    // What was queued meanwhile stays; after the session ended nothing is published.
    if (removed && session::isCurrent(generation))
        setState(AsyncValue<QList<PendingWrite>>::fromData(shownQueue()));
    co_return report;
}

namespace offline_queue {

QCoro::Task<SendResult> sendOrQueue(ProviderContainer& container, QString path,
                                    std::optional<QJsonObject> body, QString label, QString kind) {
    // Signed out, the write would be kept for no account: refused, as the till's store does.
    session::requireSignedIn();
    // The session's owner, its account and the account it views: the write
    // is sent and kept for it alone, whatever session comes next.
    const std::optional<WriteOwner> owner = co_await sessionOwner();
    session::requireSignedIn();
    // Made first: its key goes with the first attempt too, so that a write that
    // reached the backend without an answer is not applied again on the replay.
    PendingWrite write =
        PendingWrite::create(owner.value_or(shownOwner()), QStringLiteral("POST"), path, body, label, kind);
    // Kept on the device before its first byte leaves: a program stopped
    // before the answer replays it with the same key (pending_queue::load).
    bool inFlight = false;
    auto release = qScopeGuard([&inFlight, &write] {
        if (inFlight)
            pending_queue::releaseInFlight(write);
    });
    bool maybeReceived = false;
    if (!container.read(isOfflineProvider)) {
        pending_queue::holdInFlight(write);
        inFlight = true;
        const quint64 generation = session::generation();
        Sent sent = co_await sendKeyed(write);
        // Sent without an answer: the backend may hold it, whatever comes next.
        maybeReceived = sent.failure && mayHaveLanded(sent.failure);
        // Reached, but unanswered while the network is up: replayed at once under
        // its key, so that the backend tells what became of it (its first answer,
        // once carried out) and the user sees it once, never told it waits
        // offline. Only a replay that gets no answer either leaves it queued,
        // so that nothing is lost.
        bool replayed = false;
        if (maybeReceived && !container.read(isOfflineProvider) && session::isCurrent(generation)) {
            sent = co_await sendKeyed(write);
            replayed = true;
        }
        // A 500, or a gateway's 502 or 504, may hide a write carried out, like
        // a lost answer. Any other refusal, of the first sending or of its
        // replay (which the backend would have answered as the first, had that
        // one been carried out), is the answer: queued, it would only be
        // refused again. A replay turned away before its key was looked at
        // (its token, the backend's load), or while the first sending may
        // still be under way (409), says nothing of that one: queued, as a
        // replay without an answer is.
        if (sent.failure && refusedBeforeWriting(sent.failure) &&
            !(replayed && saysNothingOfTheFirst(sent.failure)))
            std::rethrow_exception(sent.failure);
        if (!sent.failure)
            co_return SendResult{sent.answer, false};
    }
    // Marked before it shows in the queue: never offered as a write that never left.
    if (maybeReceived)
        pending_queue::markMaybeReceived(write);
    auto queue = container.read(pendingWritesProvider.notifier());
    // In the queue before it leaves the in-flight record (release, on return).
    co_await queue->enqueue(write);
    co_return SendResult{QJsonValue(QJsonValue::Undefined), true};
}

Held held() {
    const QString viewed = shownOwner().viewed;
    Held counted;
    const QList<PendingWrite> writes = pending_queue::load();
    const pending_queue::MaybeReceived marked = pending_queue::maybeReceived();
    for (const PendingWrite& write : writes) {
        const WriteScope scope = write.scopeIn(viewed);
        if (scope == WriteScope::ThisSession) {
            ++counted.here;
            counted.hereMaybeReceived += marked.contains(write) ? 1 : 0;
        } else if (scope != WriteScope::OtherAccount) {
            ++counted.elsewhere;
        }
    }
    return counted;
}

int dropWaitingForView(ProviderContainer& container, const QList<PendingWrite>& writes) {
    const int dropped = pending_queue::dropWaitingForView(writes, shownOwner().viewed);
    container.invalidate(writesWaitingForAViewProvider);
    return dropped;
}

void viewRefused(ProviderContainer& container, const QString& viewed, const QString& reason) {
    pending_queue::viewRefused(viewed, reason);
    container.invalidate(writesWaitingForAViewProvider);
}

void replayInBackground(ProviderContainer& container) {
    [](std::shared_ptr<OfflineQueueNotifier> queue) -> QCoro::Task<> {
        try {
            const ReplayReport report = co_await queue->replay();
            // A dropped write is told: it leaves the queue as quietly as a sent one.
            if (report.refused > 0)
                BackgroundReplays::instance().tell(report);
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
