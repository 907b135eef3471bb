#include "core/api/action_key.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/preferences_installed.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <optional>

ActionKey ActionKey::kept(QString name, qint64 maxAgeSecs, QStringList seenIn, QString updates,
                          QString method) {
    ActionKey key;
    key.m_name = QString::fromLatin1(kPrefix) + name;
    key.m_maxAge = maxAgeSecs;
    key.m_seenIn = std::move(seenIn);
    key.m_updates = std::move(updates);
    key.m_method = std::move(method);
    return key;
}

namespace {
// The account viewed through "Voir comme", by its id (two users may share a
// name), if any: a key made under it is never sent under the administrator's
// own session, nor under another viewed account, nor the reverse.
QString scope() {
    const std::optional<QString>& viewed = ImpersonationNotifier::instance().viewed();
    return viewed ? QStringLiteral("vue:") + *viewed : QString();
}

// The session a key is watched in, stored with it: empty for the account's
// own, a digest of the viewed account otherwise (no blank in it).
QString scopeTag() {
    const QString viewed = scope();
    return viewed.isEmpty()
               ? QString()
               : QString::fromLatin1(
                     QCryptographicHash::hash(viewed.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The name a key is stored under in this session: the account's own keys
// under the action's name, a viewed account's below "vue/<scopeTag>/", so
// that the same action made in two sessions keeps a key for each.
QString placeIn(const QString& tag, const QString& name) {
    if (tag.isEmpty())
        return name;
    const QLatin1String prefix(ActionKey::kPrefix);
    return prefix + QStringLiteral("vue/") + tag + QLatin1Char('/') + name.mid(prefix.size());
}
QString storedName(const QString& name) {
    return placeIn(scopeTag(), name);
}

// The action's name of a key stored under `stored` (storedName).
QString actionName(const QString& stored) {
    const QLatin1String prefix(ActionKey::kPrefix);
    const QString viewed = prefix + QStringLiteral("vue/");
    if (!stored.startsWith(viewed))
        return stored;
    const qsizetype slash = stored.indexOf(QLatin1Char('/'), viewed.size());
    return slash < 0 ? stored : prefix + stored.mid(slash + 1);
}

// A key is stored with a digest of what its action writes, and under which
// account: "<key> <digest>".
QString digestOf(const QString& what) {
    return QString::fromLatin1(
        QCryptographicHash::hash((scope() + QLatin1Char('\n') + what).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

// Whether `name` names the row `item`: its "id", or the "key" of a row named
// by it (a setting).
bool names(const QJsonValue& item, const QString& name) {
    const QJsonObject row = item.toObject();
    for (const QLatin1String field : {QLatin1String("id"), QLatin1String("key")}) {
        const QJsonValue value = row.value(field);
        if ((value.isString() || value.isDouble()) && value.toVariant().toString() == name)
            return true;
    }
    return false;
}

// Whether a list's answer holds the record `id`: an array of records, or an
// object whose arrays are ({"items": [...]}).
bool holds(const QJsonValue& answer, const QString& id) {
    const auto listed = [&id](const QJsonValue& items) {
        const QJsonArray array = items.toArray();
        return std::any_of(array.begin(), array.end(),
                           [&id](const QJsonValue& item) { return names(item, id); });
    };
    if (answer.isArray())
        return listed(answer);
    const QJsonObject object = answer.toObject();
    return std::any_of(object.begin(), object.end(), listed);
}

// Whether `answer` is the record `id` itself, as its detail is read.
bool isRecord(const QJsonValue& answer, const QString& id) {
    const QJsonValue itemId = answer.toObject().value(QLatin1String("id"));
    return (itemId.isString() || itemId.isDouble()) &&
           itemId.toVariant().toString() == QUrl::fromPercentEncoding(id.toUtf8());
}

// What shows a kept key's outcome (see kept()), and in which session.
struct Shown {
    QStringList reads; // read exactly, query included
    QString updates;   // the resource the action changes; empty: a creation
    QString scope;     // scopeTag() of the session it was made in
    QString method;    // the write of `updates` whose later contents supersede it; empty: none

    bool watched() const { return !reads.isEmpty() || !updates.isEmpty(); }
    // What the write changes: its path, or the read of it it names, when the
    // body says which of the path's resources it writes (ActionKey::resourceOf).
    QString resource() const { return ActionKey::resourceOf(updates, reads); }
    // An answered read of `read` ("<path>[?<query>]") in this session, that
    // answered `answer`: it shows the user the resource's state when it is
    // the resource, whatever the query, or a list holding it.
    bool byRead(const QString& read, const QJsonValue& answer) const {
        if (scope != scopeTag())
            return false;
        if (reads.contains(read))
            return true;
        if (updates.isEmpty())
            return false;
        const qsizetype query = read.indexOf(QLatin1Char('?'));
        const QString path = read.left(query);
        // Its path whatever the query, unless the write named the one query
        // that shows it (another space's configuration shows nothing of it).
        if (updates == path)
            return resource() == updates;
        if (!updates.startsWith(path + QLatin1Char('/')))
            return false;
        // What lies under the read's path: the record's own id in a list of its
        // collection, or a field or action of the record read itself.
        const QStringList under = updates.mid(path.size() + 1).split(QLatin1Char('/'));
        // The record read itself ("/r1" for "/r1/statut"): its detail shows the
        // field. So does a detail holding it as a member of that name
        // ("/beta-access" answering {"settings": {...}} for "/beta-access/settings").
        if (under.size() == 1 &&
            (isRecord(answer, path.section(QLatin1Char('/'), -1)) ||
             answer.toObject().contains(QUrl::fromPercentEncoding(under.first().toUtf8()))))
            return true;
        // A list shows the record itself, or one action of it, when its answer
        // holds it, filtered or not; deeper paths are another collection's
        // records ("/links" above "/links/deposits/d1", "/espaces" above
        // "/espaces/1/photos/p1"), which that list never shows. A deletion of one
        // of the list's own records shows either way, read whole: gone once it
        // landed, still there when it did not.
        if (under.size() > 2)
            return false;
        if (query < 0 && method == QLatin1String("DELETE") && under.size() == 1)
            return true;
        return holds(answer, QUrl::fromPercentEncoding(under.first().toUtf8()));
    }
    // An answered write that changes `resource` (resourceOf), or another
    // field or action of its record, in this session: what the user does
    // next of it is a new action (the status set again after the order was
    // paid).
    bool byWrite(const QString& written) const {
        return !updates.isEmpty() && ActionKey::recordOf(resource()) == ActionKey::recordOf(written) &&
               scope == scopeTag();
    }
    // Another content of the same write, taken in this session: the user's
    // later choice.
    bool supersededBy(const Shown& later) const {
        return !method.isEmpty() && method == later.method && resource() == later.resource() &&
               scope == later.scope;
    }
};

// Stored after the key, its digest and when it was made: "<reads, '|'
// between> <scope> <updated resource>[ <method>]", the reads percent-encoded
// (a query may hold a blank or a '|'). Keys stored by earlier versions hold
// only their reads, or none: the client's name the path they wrote, whose
// method is not known; read as an update of it, what shows any write of it.
Shown shownOf(const QString& stored, const QStringList& parts) {
    static const QString written = QLatin1String(ActionKey::kPrefix) + QLatin1String(ActionKey::kWritePrefix);
    const QString name = actionName(stored);
    Shown shown;
    if (parts.size() >= 6) {
        if (!parts[3].isEmpty())
            for (const QString& read : parts[3].split(QLatin1Char('|')))
                shown.reads << QUrl::fromPercentEncoding(read.toLatin1());
        shown.scope = parts[4];
        shown.updates = parts[5];
        shown.method = parts.value(6);
        return shown;
    }
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    if (name.startsWith(written) && space > 0 && space + 1 < name.size())
        shown.updates = name.mid(space + 1);
    else if (parts.size() >= 4 && !parts[3].isEmpty())
        shown.reads = parts[3].split(QLatin1Char('|'));
    return shown;
}

// When a stored key was first taken, among the keys of its store: the third
// field is "<seconds>#<order>", the order counting up in the store; keys
// stored by earlier versions hold their seconds only, with no order (0).
qint64 secondsOf(const QStringList& parts) {
    return parts.value(2).section(QLatin1Char('#'), 0, 0).toLongLong();
}
// A key whose only sending so far was turned away unwritten (a 401 whose
// renewal is under way) ends in '~': its program stopped then, it cannot be
// a later write that may have landed.
constexpr QChar kTurnedAway = QLatin1Char('~');
bool turnedAway(const QStringList& parts) {
    return parts.value(2).endsWith(kTurnedAway);
}
// An order no store counts up to (one per key taken) is a damaged one: read
// as none, so that the next key's order never wraps round below the others.
constexpr quint64 kMaxOrder = quint64(1) << 53;
quint64 orderOf(const QStringList& parts) {
    QString order = parts.value(2).section(QLatin1Char('#'), 1, 1);
    if (order.endsWith(kTurnedAway))
        order.chop(1);
    const quint64 read = order.toULongLong();
    return read <= kMaxOrder ? read : 0;
}

// The key `value` stored under `from` goes under `to`, unless a key is there
// already (another action's, which stays); whether `to` now holds it.
bool moveStored(PreferenceStore& store, const QString& from, const QString& to, const QString& value) {
    const std::optional<QString> now =
        store.updateDurably(to, [&value](const std::optional<QString>& current) -> std::optional<QString> {
            return current && !current->isEmpty() ? current : std::optional(value);
        });
    store.remove(from);
    return now == value;
}

// Keys taken and not yet settled nor sent without an answer: their write is
// under way, and no read says anything of it yet. A write of their resource
// answered meanwhile, or the user's later choice for the same write, has
// overtaken them: once they are known unanswered, they are never sent again.
struct InFlight {
    Shown shown;
    bool overtaken = false;
    QString name;            // where take() stored it
    quint64 since = 0;       // when an earlier sending of it was known unanswered (Unsettled::since)
    quint64 taken = 0;       // when first taken (Unsettled::taken)
    bool sentBefore = false; // an earlier sending went without an answer (ActionKey::m_sentBefore)
};
QHash<QString, InFlight>& keysSending() {
    static QHash<QString, InFlight> keys;
    return keys;
}

// The one index of the kept keys whose write went without an answer and whose
// outcome an exchange may show: by name, the key, what shows it and when it
// was known uncertain (exchangeStarting's count; 0 for a key found on the
// device). Listed from the store once per store and session (the store is
// the account's: another account's keys come and go at a boundary), then kept
// as keys are taken, settled and left unanswered, so that an answered exchange
// looks at the store only when a key is watched.
struct Unsettled {
    QString key;
    Shown shown;
    quint64 since = 0;
    // When the key was first taken, in the same count; 0 for a key found on
    // the device: a write of its record made since is the user's later choice.
    quint64 taken = 0;
};
// When each key this process took was first taken, across the index's
// listings: a session that moves and comes back keeps the order of its keys.
QHash<QString, quint64>& firstTaken() {
    static QHash<QString, quint64> taken;
    return taken;
}
class Watched {
public:
    static Watched& current() {
        static Watched index;
        PreferenceStore& store = platform::preferences();
        if (index.m_store != platform::preferencesInstalled() ||
            index.m_generation != session::generation()) {
            index.m_store = platform::preferencesInstalled();
            index.m_generation = session::generation();
            index.byName.clear();
            index.lastOrder = 0;
            QHash<QString, quint64> orders;
            QSet<QString> turnedAwayKeys;
            for (QString name : store.keys()) {
                if (!name.startsWith(QLatin1String(ActionKey::kPrefix)))
                    continue;
                const QString value = store.getString(name).value_or(QString());
                const QStringList parts = value.split(QLatin1Char(' '));
                index.lastOrder = std::max(index.lastOrder, orderOf(parts));
                const Shown shown = shownOf(name, parts);
                // Versions that stored a key's session before they stored a
                // viewed account's keys in its own place left them under the
                // action's name: moved there, so that the administrator's
                // own write of the same action never takes their place.
                if (!shown.scope.isEmpty() && actionName(name) == name) {
                    const QString place = placeIn(shown.scope, name);
                    if (!moveStored(store, name, place, value))
                        continue;
                    name = place;
                }
                if (shown.watched() && !parts[0].isEmpty() && !keysSending().contains(parts[0])) {
                    index.byName.insert(name, {parts[0], shown, 0, firstTaken().value(parts[0])});
                    orders.insert(name, orderOf(parts));
                    if (turnedAway(parts))
                        turnedAwayKeys.insert(name);
                }
            }
            index.dropBehindLaterKeys(orders, turnedAwayKeys);
        }
        return index;
    }
    // Numbers the exchanges and the losses, in the order they happen.
    static quint64 next() {
        static quint64 count = 0;
        return ++count;
    }
    // Drops the kept key `name` (still `key` in the store): its outcome is shown.
    static void drop(const QString& name, const QString& key) {
        firstTaken().remove(key);
        PreferenceStore& store = platform::preferences();
        if (store.getString(name).value_or(QString()).section(QLatin1Char(' '), 0, 0) == key)
            store.remove(name);
    }
    QHash<QString, Unsettled> byName;
    // The latest order given to a key of the store (orderOf).
    quint64 lastOrder = 0;

private:
    // Each listed key went without an answer, or its program stopped while
    // it was on its way: it may have landed. One taken after another key of
    // its record, in the same session (their stored orders tell, across
    // restarts), is the user's later choice, as a write of the record
    // answered after the key was taken is (ActionKey::written): the earlier
    // key is behind it, whichever session is in use now (a view found later
    // holds its keys as they were stored). A key stored without an order, by
    // an earlier version, was taken before every key stored with one.
    void dropBehindLaterKeys(const QHash<QString, quint64>& orders, const QSet<QString>& turnedAwayKeys) {
        const auto recordOf = [](const Shown& shown) -> QString {
            return shown.scope + QLatin1Char('\n') + ActionKey::recordOf(shown.resource());
        };
        QHash<QString, quint64> latest; // by session and record
        for (auto it = byName.cbegin(); it != byName.cend(); ++it)
            if (!it->shown.updates.isEmpty() && !turnedAwayKeys.contains(it.key())) {
                quint64& order = latest[recordOf(it->shown)];
                order = std::max(order, orders.value(it.key()));
            }
        for (auto it = byName.begin(); it != byName.end();) {
            const quint64 order = orders.value(it.key());
            if (!it->shown.updates.isEmpty() && order < latest.value(recordOf(it->shown))) {
                drop(it.key(), it->key);
                it = byName.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::optional<std::uint64_t> m_store; // preferencesInstalled() when listed
    quint64 m_generation = 0;
};

// `sending` (under `key`) is overtaken: never a retry again, and gone from the
// store at once, so that a program stopped before its answer does not find it.
void overtake(const QString& key, InFlight& sending) {
    sending.overtaken = true;
    firstTaken().remove(key);
    if (!sending.name.isEmpty())
        Watched::drop(sending.name, key);
}

// The kept key `name` was sent without an answer: from now on, what shows
// its outcome drops it; a write of its resource answered meanwhile already has.
// A sending that cannot have landed (turned away, never sent) adds no loss: a
// read started after the earlier one still shows where it stands.
void unanswered(const QString& name, const QString& key, const Shown& shown, bool mayHaveLanded) {
    if (name.isEmpty())
        return;
    // Taken by this holder, or by another one that has already let it go.
    const InFlight sending =
        keysSending().contains(key) ? keysSending().take(key) : InFlight{shown, false, name, 0, 0};
    if (sending.overtaken)
        Watched::drop(name, key);
    else if (sending.shown.watched())
        Watched::current().byName.insert(
            name, {key, sending.shown, !mayHaveLanded && sending.since ? sending.since : Watched::next(),
                   sending.taken});
}

// The key stored under `from` by an earlier version for the action whose
// digest is `digest` becomes the key stored under `to`, unless one is there
// already; another action's, or another session's, stays for its own.
void moveKey(const QString& from, const QString& to, const QString& digest) {
    PreferenceStore& store = platform::preferences();
    const std::optional<QString> stored = store.getString(from);
    const QStringList parts = stored.value_or(QString()).split(QLatin1Char(' '));
    if (parts.size() < 3 || parts[0].isEmpty() || parts[1] != digest)
        return;
    moveStored(store, from, to, *stored);
    Watched& watched = Watched::current();
    const std::optional<Unsettled> unsettled =
        watched.byName.contains(from) ? std::optional(watched.byName.take(from)) : std::nullopt;
    if (unsettled && !watched.byName.contains(to))
        watched.byName.insert(to, *unsettled);
}

// Drops the watched keys `seen` says are shown.
template <typename Seen> void dropShown(Seen seen) {
    Watched& w = Watched::current();
    for (auto it = w.byName.begin(); it != w.byName.end();) {
        if (!seen(it.value())) {
            ++it;
            continue;
        }
        Watched::drop(it.key(), it.value().key);
        it = w.byName.erase(it);
    }
}
} // namespace

quint64 ActionKey::exchangeStarting() {
    return Watched::next();
}

void ActionKey::outcomeSeen(const QString& read, quint64 started, const QJsonValue& answer) {
    // A read under way when the answer was lost says nothing of it.
    dropShown([&](const Unsettled& u) { return u.since < started && u.shown.byRead(read, answer); });
}

QString ActionKey::resourceOf(const QString& path, const QStringList& reads) {
    const QString queried = path + QLatin1Char('?');
    const auto named = std::find_if(reads.begin(), reads.end(),
                                    [&queried](const QString& read) { return read.startsWith(queried); });
    return named == reads.end() ? path : *named;
}

QString ActionKey::recordOf(const QString& resource) {
    if (resource.contains(QLatin1Char('?')))
        return resource;
    // The backend's ids hold digits; the routes' own words hold none.
    const QStringList segments = resource.split(QLatin1Char('/'));
    for (qsizetype i = segments.size() - 1; i > 0; --i)
        if (std::any_of(segments[i].begin(), segments[i].end(), [](QChar c) { return c.isDigit(); }))
            return segments.first(i + 1).join(QLatin1Char('/'));
    return resource;
}

void ActionKey::chosen(const QString& method, const QString& resource) {
    const auto behind = [&](const Shown& shown) {
        return shown.method == method && shown.resource() == resource && shown.scope == scopeTag();
    };
    for (auto it = keysSending().begin(); it != keysSending().end(); ++it)
        if (behind(it->shown))
            overtake(it.key(), *it);
    dropShown([&](const Unsettled& u) { return behind(u.shown); });
}

void ActionKey::written(const QString& resource, quint64 made) {
    // Only the keys taken before it: an earlier write answered late, or a
    // replay that changed nothing since its first sending, says nothing of a
    // later one.
    for (auto it = keysSending().begin(); it != keysSending().end(); ++it)
        if (it->taken < made && it->shown.byWrite(resource))
            overtake(it.key(), *it);
    dropShown([&](const Unsettled& u) { return u.taken < made && u.shown.byWrite(resource); });
}

QString ActionKey::take(const QString& what) {
    const QString digest = digestOf(what);
    if (m_name.isEmpty()) {
        // A key left unsettled was sent without an answer.
        m_sentBefore = !m_key.isEmpty() && m_what == digest;
        if (!m_sentBefore) {
            m_key = ApiClient::newIdempotencyKey();
            m_taken = Watched::next();
        }
        m_what = digest;
        return m_key;
    }
    // Read each time: the store is the account's, and changes with a sign-in.
    // On disk before the write leaves, so that a crash after it keeps the key.
    // Stored as "<key> <digest> <seconds since the epoch when made>#<order>[ <what shows it>]"
    // (shownOf, orderOf).
    Watched& watched = Watched::current();
    const quint64 order = watched.lastOrder + 1;
    const QString name = storedName(m_name);
    // Earlier versions kept a viewed account's key under the action's name.
    if (name != m_name)
        moveKey(m_name, name, digest);
    m_stored = name;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 maxAge = m_maxAge;
    const Shown shown{m_seenIn, m_updates, scopeTag(), m_method};
    QStringList reads;
    for (const QString& read : m_seenIn)
        reads << QString::fromLatin1(QUrl::toPercentEncoding(read, "/?=&"));
    QStringList shownParts{reads.join(QLatin1Char('|')), shown.scope, m_updates};
    if (!m_method.isEmpty())
        shownParts << m_method;
    const QString shownText = shown.watched() ? shownParts.join(QLatin1Char(' ')) : QString();
    // A key found stored was taken by a sending whose outcome is not known
    // (settled, it would be gone): it may have landed.
    bool sentBefore = false;
    QString replaced;
    const std::optional<QString> stored = platform::preferences().updateDurably(
        name,
        [&digest, &shownText, now, maxAge, order, &sentBefore,
         &replaced](const std::optional<QString>& current) -> std::optional<QString> {
            const QStringList parts = current.value_or(QString()).split(QLatin1Char(' '));
            // A moment ahead of now was stored by a clock set back since: its
            // age is not known, so the key stays the write's (a write carried
            // out is never made twice) and ages from now on. Compared without
            // a subtraction a damaged moment could overflow.
            const qint64 madeAt = secondsOf(parts);
            const bool ahead = madeAt > now;
            const bool fresh = maxAge <= 0 || madeAt >= now - maxAge;
            replaced = parts[0];
            QStringList made = parts.mid(0, 3);
            // A key whose only sending was turned away, with nothing of it on its
            // way (found after a restart), carried nothing out: its write is
            // made anew. One whose renewal runs is still that write's.
            sentBefore = parts.size() >= 3 && !parts[0].isEmpty() && parts[1] == digest && fresh &&
                         (!::turnedAway(parts) || keysSending().contains(parts[0]));
            // Sent again: on its way, whatever the last sending was told.
            if (sentBefore && made[2].endsWith(kTurnedAway))
                made[2].chop(1);
            if (sentBefore && ahead) {
                const qsizetype hash = made[2].indexOf(QLatin1Char('#'));
                made[2] = QString::number(now) + (hash < 0 ? QString() : made[2].mid(hash));
            }
            if (!sentBefore)
                made = {ApiClient::newIdempotencyKey(), digest,
                        QString::number(now) + QLatin1Char('#') + QString::number(order)};
            if (!shownText.isEmpty())
                made << shownText;
            return made.join(QLatin1Char(' '));
        });
    m_key = stored.value_or(QString()).section(QLatin1Char(' '), 0, 0);
    m_sentBefore = sentBefore;
    if (!sentBefore) {
        watched.lastOrder = order;
        // The key this one replaces is never taken again.
        if (replaced != m_key)
            firstTaken().remove(replaced);
    }
    // Taken again: sent again, so its outcome is unknown until its answer.
    const Unsettled before = watched.byName.take(name);
    // Made when first taken: a key taken again keeps that moment (0 when found
    // on the device), a new one is made now (the index may have just listed it).
    const auto onItsWay = keysSending().constFind(m_key);
    m_taken = onItsWay != keysSending().cend() ? onItsWay->taken
              : !sentBefore                    ? Watched::next()
              : before.key == m_key            ? before.taken
                                               : 0;
    // The user's later choice for the same write: the earlier ones, sent or
    // under way, are never a retry again.
    for (auto it = keysSending().begin(); it != keysSending().end(); ++it)
        if (it.key() != m_key && it->shown.supersededBy(shown))
            overtake(it.key(), *it);
    dropShown([&](const Unsettled& u) { return u.key != m_key && u.shown.supersededBy(shown); });
    // Taken again while a sending of it is on its way: what overtook that one
    // stands.
    InFlight& sending = keysSending()[m_key];
    sending.shown = shown;
    sending.name = name;
    sending.taken = m_taken;
    sending.sentBefore = m_sentBefore;
    if (m_taken != 0)
        firstTaken().insert(m_key, m_taken);
    if (before.key == m_key)
        sending.since = before.since;
    return m_key;
}

void ActionKey::turnedAway(const QString& key, bool away) {
    const auto sending = keysSending().constFind(key);
    // A key an earlier sending of which went unanswered may have landed, whatever this one is told.
    if (sending == keysSending().cend() || sending->name.isEmpty() || sending->sentBefore)
        return;
    platform::preferences().updateDurably(
        sending->name, [&key, away](const std::optional<QString>& current) -> std::optional<QString> {
            QStringList parts = current.value_or(QString()).split(QLatin1Char(' '));
            if (parts.size() < 3 || parts[0] != key || parts[2].endsWith(kTurnedAway) == away)
                return current;
            if (away)
                parts[2] += kTurnedAway;
            else
                parts[2].chop(1);
            return parts.join(QLatin1Char(' '));
        });
}

void ActionKey::adopt(const QString& earlier, const QString& what) {
    if (!m_name.isEmpty())
        moveKey(QLatin1String(kPrefix) + earlier, storedName(m_name), digestOf(what));
}

QString ActionKey::stored() const {
    return m_stored.isEmpty() ? storedName(m_name) : m_stored;
}

bool ActionKey::pending() const {
    return m_name.isEmpty() ? !m_key.isEmpty() : platform::preferences().contains(stored());
}

void ActionKey::settle() {
    if (!m_name.isEmpty()) {
        const QString name = stored();
        // Listed first, in a session moved since, while the key is still its
        // write's: never found as a kept key that may have landed.
        Watched& watched = Watched::current();
        keysSending().remove(m_key);
        firstTaken().remove(m_key);
        // Another key under the name is another action's (this one was overtaken).
        if (m_key.isEmpty()) {
            watched.byName.remove(name);
            platform::preferences().remove(name);
        } else if (platform::preferences().getString(name).value_or(QString()).section(QLatin1Char(' '), 0,
                                                                                       0) == m_key) {
            watched.byName.remove(name);
            Watched::drop(name, m_key);
        }
    }
    m_key.clear();
    m_stored.clear();
}

bool ActionKey::outcomeUnknown(const std::exception_ptr& failure) const {
    return m_sentBefore || ::mayHaveLanded(failure);
}

void ActionKey::unanswered(bool mayHaveLanded) {
    ::unanswered(m_name.isEmpty() ? QString() : stored(), m_key, {m_seenIn, m_updates, scopeTag(), m_method},
                 mayHaveLanded);
}

std::exception_ptr ActionKey::settleAfter(const std::exception_ptr& failure) {
    if (!outcomeUnknown(failure)) {
        settle();
        return failure;
    }
    unanswered(::mayHaveLanded(failure));
    if (::mayHaveLanded(failure))
        return failure;
    // Turned away before any work, after a sending that may have landed. A
    // session left keeps its kind: the run that sent it stops on it.
    try {
        std::rethrow_exception(failure);
    } catch (const SessionMovedException&) {
    } catch (const NetworkException& e) {
        return std::make_exception_ptr(UncertainWrite(e));
    } catch (const ApiException& e) {
        return std::make_exception_ptr(UncertainWrite(NetworkException(e.message(), false)));
    } catch (...) {
    }
    return failure;
}

QCoro::Task<QJsonValue> ActionKey::send(Write write, QString what, ReadBack readBack) {
    std::exception_ptr failure;
    try {
        const QJsonValue answer = co_await write(take(what));
        settle();
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!outcomeUnknown(failure)) {
        settle();
        std::rethrow_exception(failure);
    }
    // The key stays the write's own while it is read back: a read that does
    // not find it yet may come before the write lands.
    bool there = false;
    if (readBack) {
        try {
            there = co_await readBack();
        } catch (...) {
            // Not readable now: the outcome stays unknown.
        }
    }
    if (!there) {
        unanswered(::mayHaveLanded(failure));
        throw UncertainWrite();
    }
    settle();
    co_return QJsonValue(QJsonValue::Undefined);
}
