#pragma once

#include "core/offline/pending_write.h"
#include "core/providers/provider.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <exception>
#include <optional>

// What one replay of the queue did.
struct ReplayReport {
    int sent = 0;
    int refused = 0; // refused for good by the backend and dropped (pending_queue::recordRefusal)
    std::exception_ptr stoppedBy; // the failure that stopped the replay, if one did
    WriteOwner owner;             // whose writes it tried
};

// Where the queue's refusals are told. A replay keeps each write the backend
// refused on the device until a screen tells it (pending_queue::recordRefusal):
// a replay nobody waits for (offline_queue::replayInBackground) tells the
// screens of the session in use when it ends; a program stopped before, or a
// session changed meanwhile, leaves them for the first screen of a session of
// their owner. Untold, the user would take them for recorded.
class BackgroundReplays : public QObject {
    Q_OBJECT
public:
    static BackgroundReplays& instance();

    // A replay nobody waited for dropped refused writes.
    void tell(const ReplayReport& report);
    // Refusals were kept with nobody there to tell them (a sending whose
    // screen has gone): the screens of the session in use tell them now.
    void tellKept();
    // The writes' owner of the session in use, whose refusals it tells.
    static WriteOwner owner();
    // While `teller` is there, it alone tells the refusals (the sign-out
    // dialog: a bar's snack over it would leave unread with the session it
    // ends); the others leave them kept, and tell what it left once it has gone.
    void tellOnlyBy(QObject* teller);
    // Tells `tell` the refusals the session in use tells (pending_queue::tellRefusals),
    // unless another than `by` tells them now (tellOnlyBy).
    static void tellUntold(const std::function<bool(const pending_queue::Refusals&)>& tell,
                           const QObject* by = nullptr);
    // The same, `tell` saying how many of them, from the first, it showed whole
    // (pending_queue::tellSomeRefusals).
    static void tellUntoldSome(const std::function<qsizetype(const pending_queue::Refusals&)>& tell,
                               const QObject* by = nullptr);

signals:
    // `report.sent` is 0 when the replay's session is no longer the one in use.
    void refused(const ReplayReport& report);
    void kept();

private:
    QPointer<QObject> m_teller;
};

// The writes made while offline, oldest first, stored under "offline_write_queue".
class OfflineQueueNotifier : public AsyncNotifier<QList<PendingWrite>> {
public:
    QCoro::Task<QList<PendingWrite>> build() override;

    // Appends one write (once the queue is loaded) and stores the queue.
    QCoro::Task<> enqueue(PendingWrite write);

    // Replays the queue in order: each write that passes leaves the queue, a
    // write the backend refuses for good (below 500, not 401, 408, 429) is dropped, any
    // other failure stops the replay with the rest kept. Returns how many
    // writes were sent. One replay runs at a time in the process: a call made
    // during a replay waits for it, then replays what is left.
    QCoro::Task<int> synchroniser();
    // The same replay, telling what became of the writes it tried.
    QCoro::Task<ReplayReport> replay();

    ~OfflineQueueNotifier() override;

private:
    QMetaObject::Connection m_sessionCleared;
};

extern const AsyncNotifierProvider<OfflineQueueNotifier> pendingWritesProvider;
// The number of queued writes; 0 while the queue loads or cannot be read.
extern const Provider<int> pendingCountProvider;
// The account's writes made while viewing another account than the one viewed
// now (WriteScope::ViewOfOther): no session in use sends them, only a view of
// that account. Read again when the queue changes; empty when it cannot be read.
extern const Provider<QList<PendingWrite>> writesWaitingForAViewProvider;

namespace offline_queue {

struct SendResult {
    QJsonValue data{QJsonValue::Undefined}; // the decoded answer; undefined when queued
    bool queued = false;
};

// Posts `body` to `path` at once when online; queues it when offline or when
// no answer comes back, neither to it nor to its replay at once under the same
// key. A backend refusal is thrown (ApiException), nothing queued.
QCoro::Task<SendResult> sendOrQueue(ProviderContainer& container, QString path,
                                    std::optional<QJsonObject> body, QString label, QString kind);

// The queued writes of one kind, in queue order; the calling computation runs
// again when the queue changes. Empty while the queue loads.
QList<PendingWrite> pendingOfKind(const Ref& ref, const QString& kind);

// The writes the account keeps, split by what the session in use does with them.
struct Held {
    int here = 0;              // this session sends them
    int elsewhere = 0;         // they wait for another session of the account (its own, or a view)
    int hereMaybeReceived = 0; // of `here`, those a sending of which went without an answer
};
// Throws when the queue cannot be read.
Held held();

// Drops writes of writesWaitingForAViewProvider the user chose, never sent;
// returns how many went.
int dropWaitingForView(ProviderContainer& container, const QList<PendingWrite>& writes);

// The backend refused a "Voir comme" of `viewed` (403, 404): its waiting
// writes say so. A view that starts clears it.
void viewRefused(ProviderContainer& container, const QString& viewed, const QString& reason);

// Starts a replay of the queue without waiting for it; its failures are dropped.
void replayInBackground(ProviderContainer& container = providers());

} // namespace offline_queue
