#include "core/api/token_storage.h"

#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "core/session/session_generation.h"
#include "platform/async_gate.h"
#include "platform/credential_store.h"
#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QScopeGuard>
#include <exception>

const QStringList& TokenStorage::keptPreferences() {
    static const QStringList kept{QStringLiteral("app_theme_dark"), QStringLiteral("stay_connected"),
                                  QStringLiteral("onboarding_premiers_pas_masque"),
                                  // The device's own identity and its sales' counter, whoever signs in.
                                  QStringLiteral("installation_id"),
                                  QStringLiteral("installation_compteur_ventes")};
    return kept;
}

const QStringList& TokenStorage::credentialNames() {
    static const QStringList names{kAccessKey,
                                   kRefreshKey,
                                   ImpersonationService::kStashAccessKey,
                                   ImpersonationService::kStashRefreshKey,
                                   ImpersonationService::kStashNameKey,
                                   ImpersonationService::kStashViewedKey};
    return names;
}

CredentialStore& TokenStorage::credentials() {
    FallbackCredentialStore& store = platform::credentialFallback();
    store.guard(credentialNames());
    return store;
}

AsyncGate& TokenStorage::jobs() {
    static AsyncGate* gate = new AsyncGate; // lives as long as the process
    return *gate;
}

QCoro::Task<> TokenStorage::save(QString access, QString refresh) {
    co_await saveFor(session::generation(), std::move(access), std::move(refresh));
}

QCoro::Task<bool> TokenStorage::saveFor(quint64 generation, QString access, QString refresh) {
    AsyncGate& gate = jobs();
    co_await gate.acquire();
    auto release = qScopeGuard([&gate] { gate.release(); });
    // Resolved once the jobs before have ended: the keychain then holds what the boundaries before
    // asked for, and a boundary's jobs asked after this come after it (same gate).
    bool stashed = false;
    if (session::slotOf(generation) == session::Slot::Stash)
        stashed = (co_await credentials().read(ImpersonationService::kStashAccessKey)).has_value();
    const session::Slot slot = session::slotOf(generation);
    if (slot == session::Slot::Gone)
        co_return false;
    // Named: GCC 12 mishandles a braced list across the suspension.
    QList<std::pair<QString, QString>> entries;
    entries.append(
        {stashed && slot == session::Slot::Stash ? ImpersonationService::kStashAccessKey : kAccessKey,
         access});
    entries.append(
        {stashed && slot == session::Slot::Stash ? ImpersonationService::kStashRefreshKey : kRefreshKey,
         refresh});
    co_await writeHeld(std::move(entries));
    // A boundary that came during the writes has won; its removals come after them (same gate).
    co_return session::slotOf(generation) != session::Slot::Gone;
}

QCoro::Task<bool> TokenStorage::writeFor(quint64 generation, QList<std::pair<QString, QString>> entries) {
    AsyncGate& gate = jobs();
    co_await gate.acquire();
    auto release = qScopeGuard([&gate] { gate.release(); });
    // Checked once the jobs before have ended: a boundary that came meanwhile has won.
    if (!session::isCurrent(generation))
        co_return false;
    co_await writeHeld(std::move(entries));
    // A boundary that came during the writes has won; its removals come after them (same gate).
    co_return session::isCurrent(generation);
}

QCoro::Task<> TokenStorage::writeHeld(QList<std::pair<QString, QString>> entries) {
    for (const auto& entry : entries)
        co_await credentials().write(entry.first, entry.second);
}

QCoro::Task<> TokenStorage::remove(QStringList keys) {
    AsyncGate& gate = jobs();
    co_await gate.acquire();
    auto release = qScopeGuard([&gate] { gate.release(); });
    co_await removeHeld(std::move(keys));
}

QCoro::Task<> TokenStorage::removeHeld(QStringList keys) {
    std::exception_ptr failure;
    for (const QString& key : keys) {
        try {
            co_await credentials().remove(key);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> TokenStorage::getAccess() {
    co_return co_await credentials().read(kAccessKey);
}

QCoro::Task<std::optional<QString>> TokenStorage::getRefresh() {
    co_return co_await credentials().read(kRefreshKey);
}

QCoro::Task<> TokenStorage::clear(session::ClearMode mode) {
    // Before anything else: whatever was sent under the ending session is given up from now on.
    const session::BoundaryScope boundary(
        mode == session::ClearMode::HoldDeviceLists ? session::Boundary::Ended : session::Boundary::SignOut);
    std::exception_ptr failure;
    auto remember = [&failure] {
        if (!failure)
            failure = std::current_exception();
    };
    try {
        co_await remove(credentialNames());
    } catch (...) {
        remember();
    }
    emit SessionEvents::instance().sessionEnding();
    try {
        session::clearPreferences(mode);
    } catch (...) {
        remember();
    }
    emit SessionEvents::instance().sessionCleared();
    if (failure)
        std::rethrow_exception(failure);
}
