#include "core/api/token_storage.h"

#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "platform/credential_store.h"
#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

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
    static const QStringList names{kAccessKey, kRefreshKey, ImpersonationService::kStashAccessKey,
                                   ImpersonationService::kStashRefreshKey,
                                   ImpersonationService::kStashNameKey};
    return names;
}

CredentialStore& TokenStorage::credentials() {
    FallbackCredentialStore& store = platform::credentialFallback();
    store.guard(credentialNames());
    return store;
}

QCoro::Task<> TokenStorage::save(QString access, QString refresh) {
    co_await credentials().write(kAccessKey, access);
    co_await credentials().write(kRefreshKey, refresh);
}

QCoro::Task<std::optional<QString>> TokenStorage::getAccess() {
    co_return co_await credentials().read(kAccessKey);
}

QCoro::Task<std::optional<QString>> TokenStorage::getRefresh() {
    co_return co_await credentials().read(kRefreshKey);
}

QCoro::Task<> TokenStorage::clear(session::ClearMode mode) {
    std::exception_ptr failure;
    auto remember = [&failure] {
        if (!failure)
            failure = std::current_exception();
    };
    for (const QString& key : credentialNames()) {
        try {
            co_await credentials().remove(key);
        } catch (...) {
            remember();
        }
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
