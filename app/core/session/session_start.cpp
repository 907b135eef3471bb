#include "core/session/session_start.h"

#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/session/session_policy.h"

namespace session {

QCoro::Task<> openSession(QString identifier, QString accessToken, QString refreshToken,
                          std::optional<QString> accountId, std::optional<QString> accountName) {
    const bool kept = beginSession(identifier, accountId, accountName);
    co_await TokenStorage::save(accessToken, refreshToken);
    if (kept)
        offline_queue::replayInBackground();
}

} // namespace session
