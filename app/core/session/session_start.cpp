#include "core/session/session_start.h"

#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"

namespace session {

QCoro::Task<> openSession(QString identifier, QString accessToken, QString refreshToken,
                          std::optional<QString> accountId, std::optional<QString> accountName) {
    bool stored = false;
    bool kept = false;
    // A boundary still at work (a sign-out clearing the keychain) ends first:
    // nothing of it runs on top of this session.
    co_await untilSettled();
    {
        // First: whatever the previous session sent is given up from now on.
        const BoundaryScope boundary(Boundary::SignIn);
        kept = beginSession(identifier, accountId, accountName);
        // An administrator's tokens set aside by an older session never become this one's.
        co_await ImpersonationService::discardStash();
        stored = co_await TokenStorage::saveFor(boundary.generation(), accessToken, refreshToken);
    }
    // A boundary that came meanwhile (a sign-out) has won: this session never opened.
    if (!stored)
        throw SessionMovedException(false);
    if (kept)
        offline_queue::replayInBackground();
}

} // namespace session
