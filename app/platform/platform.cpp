#include "platform/platform.h"

#include "platform/credential_store.h"
#include "platform/sqlite_preference_store.h"

namespace {
std::unique_ptr<PreferenceStore> g_preferences;
std::unique_ptr<CredentialStore> g_credentials;
} // namespace

namespace platform {

PreferenceStore& preferences() {
    if (!g_preferences)
        g_preferences = std::make_unique<SqlitePreferenceStore>(SqlitePreferenceStore::defaultPath());
    return *g_preferences;
}

void setPreferences(std::unique_ptr<PreferenceStore> store) {
    g_preferences = std::move(store);
}

CredentialStore& credentials() {
    // Replaced by the system keychain store once it is built.
    if (!g_credentials)
        g_credentials = std::make_unique<MemoryCredentialStore>();
    return *g_credentials;
}

void setCredentials(std::unique_ptr<CredentialStore> store) {
    g_credentials = std::move(store);
}

} // namespace platform
