#pragma once

#include "core/clock.h"
#include "core/providers/provider_container.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <memory>

namespace testenv {

// What a test of a device list's notifier (StoredListNotifier) starts from: a
// memory preference store and no provider yet; the notifier and its list as
// the provider gives them. A test class derives from it after QObject and calls
// start() from init() and stop() from cleanup().
template <class Notifier, const AsyncNotifierProvider<Notifier>& provider> class StoredListFixture {
protected:
    MemoryPreferenceStore* prefs = nullptr;

    void start() {
        prefs = installMemoryPlatform().preferences;
        ProviderContainer::resetGlobal();
    }
    // And the application clock back to the system's.
    void stop() {
        ProviderContainer::resetGlobal();
        app_clock::setClock(nullptr);
    }

    std::shared_ptr<Notifier> notifier() { return providers().read(provider.notifier()); }
    auto list() { return await(providers().readFuture(provider)); }
};

} // namespace testenv
