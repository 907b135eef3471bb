/*
 * Swaps the session's tokens for those of a viewed account and back. The service half does the
 * keychain work, holding the shared job gate across the reads and writes of a swap; the notifier
 * half wraps it in a session boundary, empties cached answers, announces the switch and keeps the
 * shown name and viewed id in memory. start() and stop() emit sessionSwitching before the tokens
 * change, and sessionSwitched once they have and the boundary scope has ended. m_changes counts
 * completed changes, so that restore(), which suspends while reading the store, can tell when its
 * result is outdated.
 */
#include "core/session/impersonation_notifier.h"

#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "platform/async_gate.h"
#include "platform/credential_store.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QScopeGuard>
#include <exception>

ImpersonationService::AlreadyImpersonating::AlreadyImpersonating()
    : std::runtime_error(
          QStringLiteral("Une session « Voir comme » est déjà ouverte : quittez-la d'abord.").toStdString()) {
}

QCoro::Task<> ImpersonationService::enter(QString accessToken, QString name, QString viewed) {
    // The generation of the call: a boundary that comes while the stash is
    // written stops the writes that follow it.
    const quint64 generation = session::generation();
    // Kept here because a catch block cannot contain co_await, and exit() has to run before the
    // failure is rethrown.
    std::exception_ptr failure;
    {
        // Read and written after the keychain jobs asked before (a renewal's
        // new pair), and before those asked after (a stop).
        AsyncGate& gate = TokenStorage::jobs();
        co_await gate.acquire();
        // Given back at the end of this block, because exit() below waits for the same gate.
        auto release = qScopeGuard([&gate] { gate.release(); });
        CredentialStore& store = TokenStorage::credentials();
        // Thrown outside the inner try, so the exit() further down is skipped and the stash of the
        // view already open stays as it is.
        if (co_await store.read(kStashAccessKey))
            throw AlreadyImpersonating();
        const std::optional<QString> access = co_await store.read(TokenStorage::kAccessKey);
        const std::optional<QString> refresh = co_await store.read(TokenStorage::kRefreshKey);
        QList<std::pair<QString, QString>> entries;
        if (access)
            entries.append({kStashAccessKey, *access});
        if (refresh)
            entries.append({kStashRefreshKey, *refresh});
        entries.append({kStashNameKey, name});
        entries.append({kStashViewedKey, viewed.isEmpty() ? viewedIdOf(accessToken) : viewed});
        entries.append({TokenStorage::kAccessKey, accessToken});
        entries.append({TokenStorage::kRefreshKey, QString()});
        try {
            // Checked before the write, as the session may have moved during the reads, and again
            // after it for the same reason; enter() succeeds only when both checks hold.
            if (session::isCurrent(generation)) {
                co_await TokenStorage::writeHeld(std::move(entries));
                if (session::isCurrent(generation))
                    co_return;
            }
            failure = std::make_exception_ptr(SessionMovedException(false));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A half-done start puts back what was stashed and leaves no stash that
    // would refuse the next start.
    try {
        co_await exit();
    } catch (...) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> ImpersonationService::exit() {
    const quint64 generation = session::generation();
    AsyncGate& gate = TokenStorage::jobs();
    co_await gate.acquire();
    auto release = qScopeGuard([&gate] { gate.release(); });
    CredentialStore& store = TokenStorage::credentials();
    const std::optional<QString> access = co_await store.read(kStashAccessKey);
    const std::optional<QString> refresh = co_await store.read(kStashRefreshKey);
    // A boundary crossed while waiting or reading means the session has moved on: the tokens are
    // not put back, though the stash is still removed.
    if (access && session::isCurrent(generation)) {
        QList<std::pair<QString, QString>> entries;
        entries.append({TokenStorage::kAccessKey, *access});
        entries.append({TokenStorage::kRefreshKey, refresh.value_or(QString())});
        co_await TokenStorage::writeHeld(std::move(entries));
    }
    // Comes after the write, so a write that throws leaves the stash in place with the
    // administrator's tokens.
    co_await TokenStorage::removeHeld(stashKeys());
}

QCoro::Task<> ImpersonationService::discardStash() {
    co_await TokenStorage::remove(stashKeys());
}

const QStringList& ImpersonationService::stashKeys() {
    static const QStringList keys{kStashAccessKey, kStashRefreshKey, kStashNameKey, kStashViewedKey};
    return keys;
}

QCoro::Task<bool> ImpersonationService::active() {
    co_return (co_await TokenStorage::credentials().read(kStashAccessKey)).has_value();
}

QCoro::Task<std::optional<QString>> ImpersonationService::stashedName() {
    co_return co_await TokenStorage::credentials().read(kStashNameKey);
}

QCoro::Task<std::optional<QString>> ImpersonationService::viewedAccount() {
    CredentialStore& store = TokenStorage::credentials();
    if (!(co_await store.read(kStashAccessKey)))
        co_return std::nullopt;
    if (const std::optional<QString> viewed = co_await store.read(kStashViewedKey);
        viewed && !viewed->isEmpty())
        co_return viewed;
    co_return viewedIdOf((co_await store.read(TokenStorage::kAccessKey)).value_or(QString()));
}

QString ImpersonationService::viewedIdOf(const QString& accessToken) {
    if (const std::optional<QString> id = session::accountIdOf(QJsonValue(), accessToken))
        return *id;
    // The same token gives the same id each time: the 6 characters of the prefix, then the 40 hex
    // digits of a SHA-1 digest.
    return QStringLiteral("jeton:") +
           QString::fromLatin1(
               QCryptographicHash::hash(accessToken.toUtf8(), QCryptographicHash::Sha1).toHex());
}

ImpersonationNotifier::ImpersonationNotifier() {
    connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, this, [this] {
        // Makes a restore() still reading the store drop what it found, which belonged to the
        // session just cleared.
        ++m_changes;
        m_viewed.reset();
        setName(std::nullopt);
    });
}

ImpersonationNotifier& ImpersonationNotifier::instance() {
    static ImpersonationNotifier* notifier = new ImpersonationNotifier; // lives as long as the process
    return *notifier;
}

QCoro::Task<> ImpersonationNotifier::start(QString accessToken, QString name, QString viewedId) {
    std::exception_ptr failure;
    {
        const session::BoundaryScope boundary(session::Boundary::ViewStart);
        // Set before the first suspension, so that whatever runs while the keychain is busy
        // already sees the viewed id; enter() stashes this same id.
        m_viewed = viewedId.isEmpty() ? ImpersonationService::viewedIdOf(accessToken) : viewedId;
        session::clearCachedAnswers();
        emit sessionSwitching();
        try {
            co_await ImpersonationService::enter(accessToken, name, *m_viewed);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // The administrator's tokens stayed or came back: their session goes on, in a generation of its own.
        {
            const session::BoundaryScope back(session::Boundary::ViewStop);
            // Cleared while the boundary is still open, so code waiting for the generation to
            // settle does not find the failed view's id.
            m_viewed.reset();
        }
        std::rethrow_exception(failure);
    }
    ++m_changes;
    setName(name);
    emit sessionSwitched();
}

QCoro::Task<> ImpersonationNotifier::stop() {
    {
        const session::BoundaryScope boundary(session::Boundary::ViewStop);
        m_viewed.reset();
        session::clearCachedAnswers();
        emit sessionSwitching();
        co_await ImpersonationService::exit();
    }
    ++m_changes;
    setName(std::nullopt);
    emit sessionSwitched();
}

QCoro::Task<> ImpersonationNotifier::restore() {
    const quint64 before = m_changes;
    const quint64 generation = session::generation();
    std::optional<QString> name;
    std::optional<QString> viewed;
    try {
        viewed = co_await ImpersonationService::viewedAccount();
        if (!viewed)
            co_return;
        // Whatever reads or records for the session knows it is a view from here.
        session::viewFoundAtStart(generation);
        name = co_await ImpersonationService::stashedName();
    } catch (const std::exception&) {
        co_return; // an unreadable store shows no banner
    }
    // A start, stop or clearing that finished during the reads wins over them: m_changes going
    // from 0 to 1, say, drops the name read here. A name already shown is kept too.
    if (m_changes != before || m_name)
        co_return;
    ++m_changes;
    m_viewed = viewed;
    setName(name.value_or(QString()));
}

QCoro::Task<> ImpersonationNotifier::endAfterRefusal() {
    co_await stop();
    emit endedByRefusal();
}

void ImpersonationNotifier::setName(std::optional<QString> name) {
    // No name and an empty name differ here: restore() shows a stash without a name as the empty
    // text, and ending that view still emits changed().
    if (name == m_name)
        return;
    m_name = std::move(name);
    emit changed();
}
