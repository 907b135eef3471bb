#pragma once

#include "core/session/session_policy.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class CredentialStore;

// The session's two tokens, held only in the platform's secure credential store
// (for the rest of the run in memory alone when the system keychain refuses them).
class TokenStorage {
public:
    static inline const QString kAccessKey = QStringLiteral("access_token");
    static inline const QString kRefreshKey = QStringLiteral("refresh_token");
    // Preferences that outlive a session.
    static const QStringList& keptPreferences();
    // Every entry the application keeps in the credential store: the session's
    // tokens and the administrator's set aside during an impersonation.
    static const QStringList& credentialNames();
    // The store holding them. A keychain that refuses leaves all of them noted
    // for removal at the next run that reaches it.
    static CredentialStore& credentials();

    // Both tokens are always written together.
    static QCoro::Task<> save(QString access, QString refresh);
    static QCoro::Task<std::optional<QString>> getAccess();
    static QCoro::Task<std::optional<QString>> getRefresh();

    // Ends the session on the device: removes both tokens and the administrator's
    // tokens set aside during an impersonation, removes the preferences as `mode`
    // says (session::clearPreferences), then emits SessionEvents::sessionCleared().
    // Every step is tried; the first failure is thrown at the end.
    static QCoro::Task<> clear(session::ClearMode mode = session::ClearMode::Full);
};
