#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

// Sets the administrator's own tokens aside while an administrator views the
// application as one of its users, and puts them back afterwards. The stash
// (the administrator's pair and the viewed user's name) lives in the credential
// store beside the session tokens; clearing the session removes it.
class ImpersonationService {
public:
    static inline const QString kStashAccessKey = QStringLiteral("admin_stash_access");
    static inline const QString kStashRefreshKey = QStringLiteral("admin_stash_refresh");
    static inline const QString kStashNameKey = QStringLiteral("admin_stash_name");
    // The viewed account's id: what it writes waits for a view of that account.
    static inline const QString kStashViewedKey = QStringLiteral("admin_stash_compte");

    // Thrown by enter() while a stash exists: a second start would overwrite
    // the administrator's own tokens.
    class AlreadyImpersonating : public std::runtime_error {
    public:
        AlreadyImpersonating();
    };

    // Stashes the current tokens (each one only when it exists), `name` and
    // the viewed account's id, then makes `accessToken` the session's only
    // token: the impersonated session carries no refresh token, so it is never
    // renewed with the administrator's.
    static QCoro::Task<> enter(QString accessToken, QString name = {}, QString viewed = {});
    // Restores the stashed tokens when an access token was stashed (a missing
    // refresh token as the empty text), then removes the stash in any case.
    static QCoro::Task<> exit();
    // Removes the stash without restoring it (a new session opens: an older
    // administrator's tokens must not come back when it ends).
    static QCoro::Task<> discardStash();
    // Whether a stash exists (an impersonation runs, perhaps since an earlier
    // run of the program).
    static QCoro::Task<bool> active();
    static QCoro::Task<std::optional<QString>> stashedName();
    // The id of the account viewed now, from the keychain; none when no
    // impersonation runs. A stash without one (an earlier version's) is
    // known by its session token (viewedIdOf).
    static QCoro::Task<std::optional<QString>> viewedAccount();
    // How a viewed account is named when its id is not given: the token's
    // subject, else the token itself (a digest), so that two views are never
    // taken for one.
    static QString viewedIdOf(const QString& accessToken);
    // The stash's keys, removed together.
    static const QStringList& stashKeys();
};

// The display name of the user being viewed, or none. Kept with the stash, so
// that restore() shows it again after a restart; none after the session is cleared.
class ImpersonationNotifier : public QObject {
    Q_OBJECT
public:
    static ImpersonationNotifier& instance();

    const std::optional<QString>& name() const { return m_name; }
    // The id of the account viewed, or none: what is recorded while viewing
    // belongs to it (a write's key, a queued write). Known from the start's
    // first moment, as the session generation is.
    const std::optional<QString>& viewed() const { return m_viewed; }

    // Tokens first, then the name. `viewedId`: the viewed account's id, else
    // taken from the token (ImpersonationService::viewedIdOf).
    QCoro::Task<> start(QString accessToken, QString name, QString viewedId = {});
    QCoro::Task<> stop();
    // The name of an impersonation left running by an earlier run, when a
    // stash exists; nothing when the session changed while it was read or the
    // store cannot be read. Never throws.
    QCoro::Task<> restore();
    // Ends the impersonation because the backend refused its token: the
    // administrator's tokens are back, then endedByRefusal() is emitted.
    QCoro::Task<> endAfterRefusal();

signals:
    void changed();
    // start() or stop() is about to store another user's tokens: whatever sends
    // under the current user stops now, before a request can carry the new
    // access token (the keychain stores the two tokens one after the other).
    void sessionSwitching();
    // The session's tokens now belong to another user: start() or stop() has
    // run. What was read for the previous user must be read again.
    void sessionSwitched();
    void endedByRefusal();

private:
    ImpersonationNotifier();
    void setName(std::optional<QString> name);

    std::optional<QString> m_name;
    std::optional<QString> m_viewed;
    quint64 m_changes = 0;
};
