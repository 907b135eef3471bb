#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// Sets the administrator's own tokens aside while an administrator views the
// application as one of its users, and puts them back afterwards. The stash
// lives in the credential store beside the session tokens; clearing the
// session removes it.
class ImpersonationService {
public:
    static inline const QString kStashAccessKey = QStringLiteral("admin_stash_access");
    static inline const QString kStashRefreshKey = QStringLiteral("admin_stash_refresh");

    // Stashes the current tokens (each one only when it exists), then makes
    // `accessToken` the session's access token; the refresh token stays.
    static QCoro::Task<> enter(QString accessToken);
    // Restores the stashed tokens when an access token was stashed (a missing
    // refresh token as the empty text), then removes the stash in any case.
    static QCoro::Task<> exit();
};

// The display name of the user being viewed, or none. In memory only: none at
// every start of the process and after the session is cleared.
class ImpersonationNotifier : public QObject {
    Q_OBJECT
public:
    static ImpersonationNotifier& instance();

    const std::optional<QString>& name() const { return m_name; }

    // Tokens first, then the name.
    QCoro::Task<> start(QString accessToken, QString name);
    QCoro::Task<> stop();

signals:
    void changed();

private:
    ImpersonationNotifier();
    void setName(std::optional<QString> name);

    std::optional<QString> m_name;
};
