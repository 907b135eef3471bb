#include "core/api/action_key.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

ActionKey ActionKey::kept(QString name, qint64 maxAgeSecs) {
    ActionKey key;
    key.m_name = QString::fromLatin1(kPrefix) + name;
    key.m_maxAge = maxAgeSecs;
    return key;
}

namespace {
// A key is stored with a digest of what its action writes: "<key> <digest>".
QString digestOf(const QString& what) {
    return QString::fromLatin1(QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Sha1).toHex());
}
} // namespace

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
    // Stored as "<key> <digest> <seconds since the epoch when made>".
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 maxAge = m_maxAge;
    const std::optional<QString> stored = platform::preferences().updateDurably(
        m_name, [&digest, now, maxAge](const std::optional<QString>& current) -> std::optional<QString> {
            const QStringList parts = current.value_or(QString()).split(QLatin1Char(' '));
            const bool fresh = maxAge <= 0 || now - parts.value(2).toLongLong() <= maxAge;
            if (parts.size() == 3 && !parts[0].isEmpty() && parts[1] == digest && fresh)
                return *current;
            return QStringList{ApiClient::newIdempotencyKey(), digest, QString::number(now)}.join(
                QLatin1Char(' '));
        });
    return stored.value_or(QString()).section(QLatin1Char(' '), 0, 0);
}

bool ActionKey::pending() const {
    return m_name.isEmpty() ? !m_key.isEmpty() : platform::preferences().contains(m_name);
}

void ActionKey::settle() {
    m_key.clear();
    if (!m_name.isEmpty())
        platform::preferences().remove(m_name);
}

void ActionKey::settleAfter(const std::exception_ptr& failure) {
    if (!mayHaveLanded(failure))
        settle();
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
    settleAfter(failure);
    if (!mayHaveLanded(failure))
        std::rethrow_exception(failure);
    bool there = false;
    if (readBack) {
        try {
            there = co_await readBack();
        } catch (...) {
            // Not readable now: the outcome stays unknown.
        }
    }
    if (!there)
        throw UncertainWrite();
    settle();
    co_return QJsonValue(QJsonValue::Undefined);
}
