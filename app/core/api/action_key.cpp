#include "core/api/action_key.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

ActionKey ActionKey::kept(QString name, qint64 maxAgeSecs, QStringList seenIn) {
    ActionKey key;
    key.m_name = QString::fromLatin1(kPrefix) + name;
    key.m_maxAge = maxAgeSecs;
    key.m_seenIn = std::move(seenIn);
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

// A key is stored with a digest of what its action writes, and under which
// account: "<key> <digest>".
QString digestOf(const QString& what) {
    return QString::fromLatin1(
        QCryptographicHash::hash((scope() + QLatin1Char('\n') + what).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

// Keys taken and not yet settled nor sent without an answer: their write is
// under way, and no read says anything of it yet.
QSet<QString>& keysSending() {
    static QSet<QString> keys;
    return keys;
}

// The kept keys whose write went without an answer and whose outcome a read
// may show: by name, the key, the paths of `seenIn` and when it was known
// uncertain (exchangeStarting's count; 0 for a key of an earlier run).
struct Unsettled {
    QString key;
    QStringList paths;
    quint64 since = 0;
};
struct Watched {
    QHash<QString, Unsettled> byName;
    quint64 count = 0;
    std::optional<quint64> generation; // the session generation the store was read for
};
Watched& watched() {
    static Watched w;
    return w;
}

// The store is the account's: read again once a session boundary has passed,
// so the keys left by an earlier run or session are watched too.
void loadWatched() {
    Watched& w = watched();
    if (w.generation == session::generation())
        return;
    w.generation = session::generation();
    w.byName.clear();
    PreferenceStore& store = platform::preferences();
    for (const QString& name : store.keys()) {
        if (!name.startsWith(QLatin1String(ActionKey::kPrefix)))
            continue;
        const QStringList parts = store.getString(name).value_or(QString()).split(QLatin1Char(' '));
        if (parts.size() < 4 || parts[3].isEmpty() || keysSending().contains(parts[0]))
            continue;
        w.byName.insert(name, {parts[0], parts[3].split(QLatin1Char('|')), 0});
    }
}
// The kept key `name` was sent without an answer: from now on, a read of
// what it wrote shows its outcome.
void unanswered(const QString& name, const QString& key, const QStringList& seenIn) {
    if (name.isEmpty())
        return;
    keysSending().remove(key);
    if (!seenIn.isEmpty()) {
        loadWatched();
        watched().byName.insert(name, {key, seenIn, ++watched().count});
    }
}
} // namespace

bool ActionKey::sameResource(const QString& a, const QString& b) {
    return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

quint64 ActionKey::exchangeStarting() {
    return ++watched().count;
}

void ActionKey::outcomeSeen(const QString& path, quint64 started) {
    loadWatched();
    Watched& w = watched();
    if (w.byName.isEmpty())
        return;
    PreferenceStore& store = platform::preferences();
    for (auto it = w.byName.begin(); it != w.byName.end();) {
        const Unsettled& u = it.value();
        const bool seen = u.since < started && !keysSending().contains(u.key) &&
                          std::any_of(u.paths.cbegin(), u.paths.cend(),
                                      [&path](const QString& p) { return sameResource(p, path); });
        if (!seen) {
            ++it;
            continue;
        }
        if (store.getString(it.key()).value_or(QString()).section(QLatin1Char(' '), 0, 0) == u.key)
            store.remove(it.key());
        it = w.byName.erase(it);
    }
}

QString ActionKey::take(const QString& what) {
    const QString digest = digestOf(what);
    if (m_name.isEmpty()) {
        if (m_key.isEmpty() || m_what != digest)
            m_key = ApiClient::newIdempotencyKey();
        m_what = digest;
        return m_key;
    }
    // Read each time: the store is the account's, and changes with a sign-in.
    // On disk before the write leaves, so that a crash after it keeps the key.
    // Stored as "<key> <digest> <seconds since the epoch when made>[ <paths of seenIn, '|' between>]".
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 maxAge = m_maxAge;
    const QString seenIn = m_seenIn.join(QLatin1Char('|'));
    const std::optional<QString> stored = platform::preferences().updateDurably(
        m_name,
        [&digest, &seenIn, now, maxAge](const std::optional<QString>& current) -> std::optional<QString> {
            const QStringList parts = current.value_or(QString()).split(QLatin1Char(' '));
            const bool fresh = maxAge <= 0 || now - parts.value(2).toLongLong() <= maxAge;
            if (parts.size() >= 3 && !parts[0].isEmpty() && parts[1] == digest && fresh)
                return *current;
            QStringList made{ApiClient::newIdempotencyKey(), digest, QString::number(now)};
            if (!seenIn.isEmpty())
                made << seenIn;
            return made.join(QLatin1Char(' '));
        });
    m_key = stored.value_or(QString()).section(QLatin1Char(' '), 0, 0);
    // Taken again: sent again, so its outcome is unknown until its answer.
    watched().byName.remove(m_name);
    keysSending().insert(m_key);
    return m_key;
}

bool ActionKey::pending() const {
    return m_name.isEmpty() ? !m_key.isEmpty() : platform::preferences().contains(m_name);
}

void ActionKey::settle() {
    if (!m_name.isEmpty()) {
        keysSending().remove(m_key);
        watched().byName.remove(m_name);
        platform::preferences().remove(m_name);
    }
    m_key.clear();
}

void ActionKey::settleAfter(const std::exception_ptr& failure) {
    if (!mayHaveLanded(failure)) {
        settle();
        return;
    }
    unanswered(m_name, m_key, m_seenIn);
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
    if (!mayHaveLanded(failure)) {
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
        unanswered(m_name, m_key, m_seenIn);
        throw UncertainWrite();
    }
    settle();
    co_return QJsonValue(QJsonValue::Undefined);
}
