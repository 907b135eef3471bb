/*
 * Keeps one slot per platform service for the whole process, filled by a setter or, failing that,
 * by the first getter call. Credentials take one more step: callers get a fallback object wrapped
 * around the slot's store, and the two must be replaced and released together. The first use of a
 * slot while the application object exists also schedules the release of all the services.
 */
#include "platform/platform.h"
#include "platform/preferences_installed.h"

#include "platform/desktop_url_launcher.h"
#include "platform/fallback_credential_store.h"
#include "platform/keychain_credential_store.h"
#include "platform/network_connectivity.h"
#include "platform/print_service.h"
#include "platform/share_service.h"
#include "platform/sqlite_preference_store.h"
#include "platform/system_clipboard.h"

#include <QCoreApplication>

namespace {

void releaseAll();

// The services hold Qt objects (a database connection, a network monitor), so
// they must go while Qt is still alive, not among the process's static
// destructors: they are released when the application object is destroyed.
void releaseWithApplication() {
    static bool registered = false;
    // Without an application object nothing is registered and the flag stays false, so a later
    // build or installation tries again. The flag keeps releaseAll from being queued twice.
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(releaseAll);
        registered = true;
    }
}

// One service: the installed instance, else the real one made on first use.
template <typename Service, typename Real> class Slot {
public:
    // The arguments count only for the call that builds the service; a filled slot ignores them.
    template <typename... Args> Service& get(Args&&... args) {
        if (!m_service) {
            releaseWithApplication();
            m_service = std::make_unique<Real>(std::forward<Args>(args)...);
        }
        return *m_service;
    }
    void set(std::unique_ptr<Service> service) {
        releaseWithApplication();
        // Destroys the previous service, so references obtained from get() before this must not be
        // used again. Null leaves the slot empty, and the next get() builds the real service.
        m_service = std::move(service);
    }
    void release() { m_service.reset(); }

private:
    std::unique_ptr<Service> m_service;
};

Slot<PreferenceStore, SqlitePreferenceStore> g_preferences;
std::uint64_t g_preferencesInstalled = 0;
Slot<CredentialStore, KeychainCredentialStore> g_credentials;
Slot<Connectivity, NetworkConnectivity> g_connectivity;
Slot<UrlLauncher, DesktopUrlLauncher> g_urlLauncher;
Slot<Clipboard, SystemClipboard> g_clipboard;
// ShareService is a concrete class, so it serves as both the interface and the real
// implementation.
Slot<ShareService, ShareService> g_share;
Slot<PrintService, DialogPrintService> g_printer;

// The store the application reaches: the installed one, behind the fallback to memory.
std::unique_ptr<FallbackCredentialStore> g_fallback;

void releaseAll() {
    // The fallback goes first because it was built on a reference to the store that g_credentials
    // owns.
    g_fallback.reset();
    g_printer.release();
    g_share.release();
    g_clipboard.release();
    g_urlLauncher.release();
    g_connectivity.release();
    g_credentials.release();
    g_preferences.release();
}

} // namespace

namespace platform {

PreferenceStore& preferences() {
    return g_preferences.get(SqlitePreferenceStore::defaultPath());
}
void setPreferences(std::unique_ptr<PreferenceStore> store) {
    g_preferences.set(std::move(store));
    // Counts calls to the setter only: the store built on first use leaves it at 0, and two
    // installations make it 2, even if the second store gets the address of the first.
    ++g_preferencesInstalled;
}
std::uint64_t preferencesInstalled() {
    return g_preferencesInstalled;
}

CredentialStore& credentials() {
    return credentialFallback();
}
FallbackCredentialStore& credentialFallback() {
    // Made on first use, which also makes the keychain store if none was installed.
    if (!g_fallback)
        g_fallback = std::make_unique<FallbackCredentialStore>(g_credentials.get());
    return *g_fallback;
}
void setCredentials(std::unique_ptr<CredentialStore> store) {
    // Dropped before the store it wraps is destroyed; the next credentials() call builds a new one
    // around the new store.
    g_fallback.reset();
    g_credentials.set(std::move(store));
}

Connectivity& connectivity() {
    return g_connectivity.get();
}
void setConnectivity(std::unique_ptr<Connectivity> connectivity) {
    g_connectivity.set(std::move(connectivity));
}

UrlLauncher& urlLauncher() {
    return g_urlLauncher.get();
}
void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) {
    g_urlLauncher.set(std::move(launcher));
}

Clipboard& clipboard() {
    return g_clipboard.get();
}
void setClipboard(std::unique_ptr<Clipboard> clipboard) {
    g_clipboard.set(std::move(clipboard));
}

ShareService& share() {
    return g_share.get();
}
void setShare(std::unique_ptr<ShareService> share) {
    g_share.set(std::move(share));
}

PrintService& printer() {
    return g_printer.get();
}
void setPrinter(std::unique_ptr<PrintService> printer) {
    g_printer.set(std::move(printer));
}

} // namespace platform
