#include "core/session/impersonation_notifier.h"

#include "core/api/token_storage.h"
#include "core/session/session_events.h"
#include "platform/credential_store.h"
#include "platform/platform.h"

QCoro::Task<> ImpersonationService::enter(QString accessToken) {
    const std::optional<QString> access = co_await TokenStorage::getAccess();
    const std::optional<QString> refresh = co_await TokenStorage::getRefresh();
    if (access)
        co_await platform::credentials().write(kStashAccessKey, *access);
    if (refresh)
        co_await platform::credentials().write(kStashRefreshKey, *refresh);
    co_await TokenStorage::save(accessToken, refresh.value_or(QString()));
}

QCoro::Task<> ImpersonationService::exit() {
    const std::optional<QString> access = co_await platform::credentials().read(kStashAccessKey);
    const std::optional<QString> refresh = co_await platform::credentials().read(kStashRefreshKey);
    if (access)
        co_await TokenStorage::save(*access, refresh.value_or(QString()));
    co_await platform::credentials().remove(kStashAccessKey);
    co_await platform::credentials().remove(kStashRefreshKey);
}

ImpersonationNotifier::ImpersonationNotifier() {
    connect(&SessionEvents::instance(), &SessionEvents::sessionCleared, this,
            [this] { setName(std::nullopt); });
}

ImpersonationNotifier& ImpersonationNotifier::instance() {
    static ImpersonationNotifier* notifier = new ImpersonationNotifier; // lives as long as the process
    return *notifier;
}

QCoro::Task<> ImpersonationNotifier::start(QString accessToken, QString name) {
    co_await ImpersonationService::enter(accessToken);
    setName(name);
}

QCoro::Task<> ImpersonationNotifier::stop() {
    co_await ImpersonationService::exit();
    setName(std::nullopt);
}

void ImpersonationNotifier::setName(std::optional<QString> name) {
    if (name == m_name)
        return;
    m_name = std::move(name);
    emit changed();
}
