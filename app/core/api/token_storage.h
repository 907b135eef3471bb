#pragma once

#include "core/session/session_policy.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class AsyncGate;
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

    // Both tokens are always written together, for the session generation of the
    // call (session::generation()): see saveFor.
    static QCoro::Task<> save(QString access, QString refresh);
    // Writes both tokens to the slot of the session that was current at
    // `generation` (session::slotOf): the session tokens, or the administrator's
    // stash while "Voir comme" has them set aside; nothing once that session is
    // over, so a renewal answered after a sign-out stores nothing. Gives whether
    // they were written. The keychain jobs of this class run one at a time, in the
    // order asked, so a boundary's removals always come after a write begun
    // before it, and a write asked after a boundary is placed after it.
    static QCoro::Task<bool> saveFor(quint64 generation, QString access, QString refresh);
    // Entries written in order under the same rule (the stash of "Voir comme").
    static QCoro::Task<bool> writeFor(quint64 generation, QList<std::pair<QString, QString>> entries);
    // Entries removed, in the same order as the writes.
    static QCoro::Task<> remove(QStringList keys);
    // The gate of those jobs. A run that reads and writes as one step (the
    // view's start and stop) holds it throughout and uses the *Held forms.
    static AsyncGate& jobs();
    static QCoro::Task<> writeHeld(QList<std::pair<QString, QString>> entries);
    static QCoro::Task<> removeHeld(QStringList keys);
    static QCoro::Task<std::optional<QString>> getAccess();
    static QCoro::Task<std::optional<QString>> getRefresh();

    // Ends the session on the device: moves the session generation first
    // (session::Boundary::SignOut; Ended for HoldDeviceLists), then removes both tokens and the
    // administrator's tokens set aside during an impersonation, removes the preferences as `mode` says
    // (session::clearPreferences), then emits SessionEvents::sessionCleared(). Every step is tried; the first
    // failure is thrown at the end.
    static QCoro::Task<> clear(session::ClearMode mode = session::ClearMode::Full);
};
