#include "support/test_env.h"

#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QStandardPaths>

namespace testenv {

Platform installMemoryPlatform() {
    QStandardPaths::setTestModeEnabled(true);
    auto prefs = std::make_unique<MemoryPreferenceStore>();
    auto creds = std::make_unique<MemoryCredentialStore>();
    Platform p{prefs.get(), creds.get()};
    platform::setPreferences(std::move(prefs));
    platform::setCredentials(std::move(creds));
    return p;
}

namespace detail {
QCoro::Task<bool> capture(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}
} // namespace detail

} // namespace testenv
