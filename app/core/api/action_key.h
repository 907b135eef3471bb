#pragma once

#include "core/api/api_exception.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The "Idempotency-Key" of one action of the user (a payment recorded, a quote
// converted): made when the user confirms, sent again unchanged by every retry
// of that action (a second tap after a failure), and replaced only once the
// action's outcome is known: its answer, or a read of what it wrote answered
// after its sending (`seenIn`), which shows the user the backend's state. A key
// belongs to the account, and the viewed account, it was made under: taken
// under another, it is another action's. A key kept (`kept(name)`) lives in
// the preference store, which is the account's own: a restart or a sign-out
// and back sends it again. One in memory lives as long as the form that holds it.
//
//   ActionKey key = ActionKey::kept(u"paiement/"_s + reservationId);
//   try {
//       co_await api.post(path, body, ApiClient::kDefaultTimeout, key.take());
//       key.settle();
//   } catch (...) {
//       // Kept when the write may have landed, told as uncertain then.
//       std::rethrow_exception(key.settleAfter(std::current_exception()));
//   }
class ActionKey {
public:
    ActionKey() = default;
    // A key kept on the device under "cle_action/<name>" (one of a viewed
    // account below "cle_action/vue/<its digest>/"). With `maxAgeSecs`,
    // a key pending for longer is taken as another action's (a later write of
    // the same content, made on purpose): the next take() makes a new one.
    // Once the action was sent without an answer, its key is dropped (the same
    // action made again is a new one) by what shows the user its outcome, in
    // the session (account and viewed account) it was made in:
    // - an answered read, started after that sending, of a path of `seenIn`
    //   exactly ("<path>?<query>" for a filtered list that shows it): the
    //   lists a creation shows in;
    // - with `updates`, the resource the action changes: such a read of it,
    //   whatever its query, of a list holding it, unfiltered, or of a
    //   filtered list of its collection whose answer holds it (by its id);
    //   and an answered write of it, even one answered while the action
    //   waited for its own answer (the resource's state is that write's).
    // With `method` too, the write is one the holder sends with whatever
    // content the user chose: another key of that same write of `updates`
    // taken under another name (the user's later choice) supersedes this
    // one, which can never be a retry again.
    static ActionKey kept(QString name, qint64 maxAgeSecs = 0, QStringList seenIn = {}, QString updates = {},
                          QString method = {});
    // The key of the action under way, made at the first call. `what` names
    // what the action writes (an amount and its label, not the moment): a key
    // still pending for something else belongs to another action, which is
    // replaced. Without it, the action is the holder's only one (a quote's
    // conversion, whatever was edited since).
    QString take(const QString& what = {});
    // A key kept under `earlier` (below the prefix) by an earlier version for
    // the same action (`what`, in this session) becomes this one's, so that
    // the action is sent again under it; a key this one holds already stays.
    void adopt(const QString& earlier, const QString& what);
    // Whether an action under way holds a key (its answer is not known yet).
    bool pending() const;
    // When the key in hand was first taken, in exchangeStarting()'s count (0:
    // found on the device).
    quint64 taken() const { return m_taken; }
    // The action's answer is known: the next action gets a new key. Another
    // key stored under the name since (this one was overtaken) stays.
    void settle();
    // After a failure: settles when nothing sent under the key can have
    // landed: this sending cannot have (an answer of the backend, a request
    // that never left) and no earlier one went without an answer. Keeps the
    // key otherwise, and returns the failure to tell: a sending turned away
    // while an earlier one may have landed is an UncertainWrite, since it
    // says nothing of that one.
    [[nodiscard]] std::exception_ptr settleAfter(const std::exception_ptr& failure);

    // Sends `write` with the action's key (take(what)) and settles the key on
    // its answer. A failure that may have landed asks `readBack` whether the
    // write is there: it is (an undefined value is returned, the key settled),
    // or, when it is not seen or cannot be read, UncertainWrite is thrown and the
    // key kept, so that a retry sends it again. A failure that cannot have
    // landed (mayHaveLanded), the key's first sending, is thrown as it is,
    // the key settled; one after an earlier sending without an answer is
    // read back as a lost answer is.
    using Write = std::function<QCoro::Task<QJsonValue>(QString key)>;
    using ReadBack = std::function<QCoro::Task<bool>()>;
    QCoro::Task<QJsonValue> send(Write write, QString what = {}, ReadBack readBack = {});

    static constexpr auto kPrefix = "cle_action/";
    // Below kPrefix, the keys ApiClient keeps for the writes it keys itself:
    // "ecriture/<digest of the write> <path>".
    static constexpr auto kWritePrefix = "ecriture/";

    // The client's part: a read is starting (the number it gives), then is
    // answered (outcomeSeen with that number; `read` is its path, and
    // "?<query>" when it has one, `answer` what the backend answered); a
    // write of `path` that changes it (not a creation) is answered (written):
    // the kept keys of any resource of its record are behind it.
    static quint64 exchangeStarting();
    static void outcomeSeen(const QString& read, quint64 started, const QJsonValue& answer);
    // `made`: when the write was made (its key's taken(), or
    // exchangeStarting() at its start).
    static void written(const QString& resource, quint64 made);
    // The sending under `key` was turned away unwritten and is to be sent
    // again (`away`: a 401 whose renewal is under way), or is sent again:
    // stored so, a program stopped meanwhile finds it as no write that may
    // have landed, unless an earlier sending of it went unanswered.
    static void turnedAway(const QString& key, bool away);
    // A write of `resource` by `method` under its caller's own key is taken:
    // the kept keys of that write, with whatever content, are behind it.
    static void chosen(const QString& method, const QString& resource);
    // What a write of `path` changes: `path`, or the read among `reads` (the
    // reads it names as showing it) of `path` with a query, when its body
    // names which of the path's resources it writes ("?espaceId=…").
    static QString resourceOf(const QString& path, const QStringList& reads);
    // The record a resource belongs to: the path up to its last id, whatever
    // field or action of it follows ("/commandes/o1" for "/commandes/o1/payer");
    // a resource named with its query, or holding no id, is its own.
    static QString recordOf(const QString& resource);

private:
    // Where the key is stored: where take() stored it, or this session's place.
    QString stored() const;
    // Whether the write under the key may have landed after `failure` of
    // its latest sending: that one may have, or an earlier one went without
    // an answer. The one rule by which a failure settles a key.
    bool outcomeUnknown(const std::exception_ptr& failure) const;
    // The key is left with the write's outcome unknown.
    void unanswered(bool mayHaveLanded = true);

    QString m_name;   // empty: in memory
    QString m_stored; // taken: where, in the session it was taken in
    QString m_key;
    QString m_what;
    bool m_sentBefore = false; // taken again: an earlier sending went without an answer
    quint64 m_taken = 0;       // when first taken, in exchangeStarting()'s count
    qint64 m_maxAge = 0;
    QStringList m_seenIn;
    QString m_updates;
    QString m_method;
};
