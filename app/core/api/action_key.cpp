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

// The client's own keys ("ecriture/<digest> <path>") were stored without their
// paths before `seenIn` was: the path their name ends with is the one.
QStringList pathsOf(const QString& name, const QStringList& parts) {
    if (parts.size() >= 4 && !parts[3].isEmpty())
        return parts[3].split(QLatin1Char('|'));
    static const QString written = QLatin1String(ActionKey::kPrefix) + QLatin1String(ActionKey::kWritePrefix);
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    if (name.startsWith(written) && space > 0 && space + 1 < name.size())
        return {name.mid(space + 1)};
    return {};
}

// The one index of the kept keys whose write went without an answer and whose
// outcome an exchange may show: by name, the key, the paths of `seenIn` and
// when it was known uncertain (exchangeStarting's count; 0 for a key found on
// the device). Listed from the store once per store and session (the store is
// the account's: another account's keys come and go at a boundary), then kept
// as keys are taken, settled and left unanswered, so that an answered exchange
// looks at the store only when a key is watched.
struct Unsettled {
    QString key;
    QStringList paths;
    quint64 since = 0;
};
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
            for (const QString& name : store.keys()) {
                if (!name.startsWith(QLatin1String(ActionKey::kPrefix)))
                    continue;
                const QStringList parts = store.getString(name).value_or(QString()).split(QLatin1Char(' '));
                const QStringList paths = pathsOf(name, parts);
                if (!paths.isEmpty() && !parts[0].isEmpty() && !keysSending().contains(parts[0]))
                    index.byName.insert(name, {parts[0], paths, 0});
            }
        }
        return index;
    }
    // Numbers the exchanges and the losses, in the order they happen.
    static quint64 next() {
        static quint64 count = 0;
        return ++count;
    }
    QHash<QString, Unsettled> byName;

private:
    std::optional<std::uint64_t> m_store; // preferencesInstalled() when listed
    quint64 m_generation = 0;
};

// The kept key `name` was sent without an answer: from now on, a read of
// what it wrote shows its outcome.
void unanswered(const QString& name, const QString& key, const QStringList& seenIn) {
    if (name.isEmpty())
        return;
    keysSending().remove(key);
    if (!seenIn.isEmpty())
        Watched::current().byName.insert(name, {key, seenIn, Watched::next()});
}
} // namespace

bool ActionKey::sameResource(const QString& a, const QString& b) {
    return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

quint64 ActionKey::exchangeStarting() {
    return Watched::next();
}

void ActionKey::outcomeSeen(const QString& path, quint64 started) {
    Watched& w = Watched::current();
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
    Watched::current().byName.remove(m_name);
    keysSending().insert(m_key);
    return m_key;
}

bool ActionKey::pending() const {
    return m_name.isEmpty() ? !m_key.isEmpty() : platform::preferences().contains(m_name);
}

void ActionKey::settle() {
    if (!m_name.isEmpty()) {
        keysSending().remove(m_key);
        Watched::current().byName.remove(m_name);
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
