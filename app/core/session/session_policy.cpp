#include "core/session/session_policy.h"

#include "core/api/token_storage.h"
#include "core/session/session_events.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <exception>

namespace session {

namespace {
const QString kAccount = QStringLiteral("session_account");
const QString kHeld = QStringLiteral("session_lists_held");
const QString kCachePrefix = QStringLiteral("apicache_");
} // namespace

void clearPreferences(ClearMode mode) {
    PreferenceStore& prefs = platform::preferences();
    if (mode == ClearMode::HoldDeviceLists && prefs.getString(kAccount).value_or(QString()).isEmpty())
        mode = ClearMode::Full;
    std::exception_ptr failure;
    for (const QString& key : prefs.keys()) {
        const bool goes = mode == ClearMode::Full ? !TokenStorage::keptPreferences().contains(key)
                                                  : key.startsWith(kCachePrefix);
        try {
            if (goes)
                prefs.remove(key);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (mode == ClearMode::HoldDeviceLists)
        prefs.setBool(kHeld, true);
    if (failure)
        std::rethrow_exception(failure);
}

bool beginSession(const QString& identifier) {
    PreferenceStore& prefs = platform::preferences();
    const QString account = normaliseIdentifier(identifier);
    const auto owner = prefs.getString(kAccount);
    const bool kept = !owner || *owner == account;
    if (!kept) {
        clearPreferences(ClearMode::Full);
        emit SessionEvents::instance().sessionCleared();
    }
    prefs.remove(kHeld);
    prefs.setString(kAccount, account);
    return kept;
}

bool deviceListsHeld() {
    return platform::preferences().getBool(kHeld).value_or(false);
}

QString normaliseIdentifier(const QString& typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.contains(QLatin1Char('@')) ? trimmed.toLower() : trimmed;
}

} // namespace session
