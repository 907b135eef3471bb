#pragma once

#include <QObject>

// Process-wide news about the session. Whatever holds session data in memory
// (queues, providers, the impersonated name) connects to sessionCleared() and
// resets itself, so nothing crosses from one account to the next.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    static SessionEvents& instance();

signals:
    // The tokens and the device data of the session have just been removed.
    void sessionCleared();

private:
    SessionEvents() = default;
};
