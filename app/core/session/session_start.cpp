#include "core/session/session_start.h"

#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_policy.h"

namespace session {

QCoro::Task<> openSession(QString identifier, QString accessToken, QString refreshToken,
                          std::optional<QString> accountId, std::optional<QString> accountName) {
    const bool kept = beginSession(identifier, accountId, accountName);
    // An administrator's tokens set aside by an older session never become this one's.
    co_await ImpersonationService::discardStash();
    co_await TokenStorage::save(accessToken, refreshToken);
    if (kept)
        offline_queue::replayInBackground();
}

} // namespace session
