#pragma once

#include "core/device_data/stored_lists.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Whose a stored write is: the account whose values were in use when it was
// made (session::storeAccount()) and the account viewed through "Voir comme"
// then. Only a session of the same owner sends it; any other leaves it waiting.
struct WriteOwner {
    QString account; // empty: the device knew no account
    QString viewed;  // the viewed account's id; empty when not viewing

    friend bool operator==(const WriteOwner&, const WriteOwner&) = default;
};

// Which session sends a stored write, seen from the session in use.
enum class WriteScope {
    ThisSession,  // the session in use: same account, same view
    OwnSession,   // the account's own session: made while not viewing, the session in use views someone
    ViewOfOther,  // only a "Voir comme" of the account it was made while viewing
    OtherAccount, // another account's values hold it; it waits for that account
};

// One write made while offline, waiting to be replayed. Never changed once created.
struct PendingWrite {
    QString id;     // creation time in microseconds since the epoch: the queue's order
    QString method; // "POST", "PATCH" or "DELETE"
    QString path;
    std::optional<QJsonObject> body;
    QString label;
    QString kind;        // "reservation", "finance" or "autre"
    QDateTime createdAt; // local time
    // Its owner (WriteOwner). No account: stored by an earlier version, or
    // made while the device knew no account: the write of the account whose
    // values hold it, made while not viewing.
    std::optional<QString> account;
    QString viewed;
    // Its "Idempotency-Key", made with it and unique to it: ids are times, and
    // another device of the account may make the same. Empty: stored by an
    // earlier version, sent under its id as it may already have been.
    QString key;

    // The key every sending of it carries.
    const QString& sendingKey() const { return key.isEmpty() ? id : key; }
    // The same write: ids are times, which another device or a clock set back
    // may give again, so the key tells it from another of the same id.
    bool sameWrite(const PendingWrite& other) const {
        return id == other.id && sendingKey() == other.sendingKey();
    }

    // Which session sends it, the session in use viewing `viewed` (empty:
    // none). The one rule every sender and every count of the queue follows.
    WriteScope scopeIn(const QString& viewed) const;
    // Whether the session in use, viewing `viewed` (empty: none), sends it:
    // its account's values are those in use, and it viewed the same account.
    bool ownedBy(const QString& viewed) const { return scopeIn(viewed) == WriteScope::ThisSession; }

    // A new write stamped now. Ids stay unique within the process even when two
    // writes are made within the same microsecond.
    static PendingWrite create(QString method, QString path, std::optional<QJsonObject> body, QString label,
                               QString kind);
    // The same, made by `owner`.
    static PendingWrite create(const WriteOwner& owner, QString method, QString path,
                               std::optional<QJsonObject> body, QString label, QString kind);

    QJsonObject toJson() const;
    // None when the value is not a readable write.
    static std::optional<PendingWrite> fromJson(const QJsonValue& value);

    friend bool operator==(const PendingWrite&, const PendingWrite&) = default;
};

// The stored form of the queue: a JSON array of writes, oldest first. Elements
// that cannot be read stay in the array untouched (kept aside, never replayed),
// so one damaged write neither blocks nor destroys the others. A stored text that
// is not an array at all is kept as a single unreadable element. The check at
// start (storedLists()) moves damaged texts and elements to keys of their own
// and keeps the readable writes of a damaged text in the queue.
namespace pending_queue {

inline constexpr auto kKey = "offline_write_queue";
// The ids of the writes a replay has already dealt with (sent or dropped), kept
// until they leave the queue, so that a replay cut short by the program's end
// never sends them again.
inline constexpr auto kSettledKey = "offline_write_queue_traitees";

QJsonArray parse(const std::optional<QString>& stored);
QList<PendingWrite> readable(const QJsonArray& stored);
// The stored text for `array`; none (the key goes) when it is empty.
std::optional<QString> serialise(const QJsonArray& array);

// The queue as stored, after the writes already dealt with have left it and
// those a stopped program left in flight have joined it.
QList<PendingWrite> load();
// How many writes the device keeps for the account in use, whichever view
// they were made in (each waits for a session of its own owner): what a
// sign-out or another account's sign-in leaves unsent.
int heldCount();
// Appends one write to the stored queue of its account (one transaction): in
// use, or waiting with that account's other values when another's are in use.
void append(const PendingWrite& write);
// The writes of `writes` that the session in use, viewing `viewed`, sends.
QList<PendingWrite> ownedBy(const QList<PendingWrite>& writes, const QString& viewed);
// The writes of `writes` whose scope, seen from a session viewing `viewed`, is `scope`.
QList<PendingWrite> inScope(const QList<PendingWrite>& writes, const QString& viewed, WriteScope scope);

// The backend's refusals of a "Voir comme" whose account has writes waiting:
// those writes can go under no session now, and say why. Stored as an object,
// the viewed account's id to the backend's words.
inline constexpr auto kRefusedViewsKey = "offline_write_queue_vues_refusees";
// Records that the backend refused to start a view of `viewed` (kept only
// while a write of that view waits).
void viewRefused(const QString& viewed, const QString& reason);
// A view of `viewed` started: its writes can go again.
void viewStarted(const QString& viewed);
// The backend's words when it refused the last view of `viewed`; none when it did not.
std::optional<QString> refusalOfView(const QString& viewed);
// Removes `writes` from the stored queue of the account in use without
// sending them (the user dropped them); each is known by its id and key, so
// another write of the same id stays. Only writes that wait for a view of
// another account go, and only from the account's own session (a view
// changes nothing of the administrator's values). Returns how many went.
int dropWaitingForView(const QList<PendingWrite>& writes, const QString& viewed);
// Records that `write` was dealt with, with its account's values; cheap, done
// after each write of a replay.
void markSettled(const PendingWrite& write);
// Removes the writes dealt with from the stored queue, then forgets them.
void settle();

// The ids of the queued writes one sending of which went without an answer
// (lost, cut, or a failure that may follow a write): the backend may hold
// them already. Kept until they leave the queue.
inline constexpr auto kMaybeReceivedKey = "offline_write_queue_peut_etre_recues";
// Records that a sending of `write` went without an answer, with its account's values.
void markMaybeReceived(const PendingWrite& write);
// Takes the mark back: the sending it was made for was turned away unwritten.
void unmarkMaybeReceived(const PendingWrite& write);
// The marks of the account's queued writes that the backend may hold already.
struct MaybeReceived {
    QSet<QString> marks; // each a write's id and key, or an id alone (stored by earlier versions)
    bool contains(const PendingWrite& write) const;
    // Whether a write of this id is marked.
    bool contains(const QString& id) const;
};
MaybeReceived maybeReceived();

// The writes a replay dropped because the backend refused them, not told to
// the user yet: an array of {"id", "cle", "vue", "libelle", "message"} (the
// write's id and key, the view it was made in, its label, the backend's
// words). Kept with the account's values from before the write leaves the
// queue, so a program stopped before telling them, or a session changed
// meanwhile, leaves them for the account's next sessions.
inline constexpr auto kUntoldRefusalsKey = "offline_write_queue_refus_a_dire";
// Records the refusal of `write` (one entry per write, known by its id and
// key: a write refused again, its replay cut before it left the queue, stays
// one), with its account's values.
void recordRefusal(const PendingWrite& write, const QString& words);
struct Refusal {
    QString label; // the write's
    QString words; // the backend's
    friend bool operator==(const Refusal&, const Refusal&) = default;
};
struct Refusals {
    QList<Refusal> refusals; // oldest first
    qsizetype count() const { return refusals.size(); }
};
// Tells `tell` the refusals the session in use, viewing `viewed` (empty:
// none), tells: a view's own; in the account's own session, those of its
// views too, which that session lists (never the account's own inside a view
// of another). They leave the device once `tell` says it showed them: a
// program stopped between the two tells them again rather than never.
// Nothing is told when there are none.
void tellRefusals(const QString& viewed, const std::function<bool(const Refusals&)>& tell);
// The same, `tell` saying how many of them, from the first, it showed whole:
// those leave the device, the rest stay to be told.
void tellSomeRefusals(const QString& viewed, const std::function<qsizetype(const Refusals&)>& tell);

// The writes sent at once rather than queued (sendOrQueue), each kept on the
// device from before its first byte leaves until its answer is known: one
// whose program stopped meanwhile joins the queue at the next load() and is
// replayed with its key, never made again under another.
inline constexpr auto kInFlightKey = "offline_write_queue_en_cours";
// On disk for good once it returns.
void holdInFlight(const PendingWrite& write);
// Its answer is known, or it has joined the queue: the record goes, from
// its account's values wherever they are.
void releaseInFlight(const PendingWrite& write);

// The queue's lists, for the check of the device's lists at start.
QList<stored_lists::Kind> storedLists();

} // namespace pending_queue
