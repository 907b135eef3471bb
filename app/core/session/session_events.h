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
    // The device's values of the session are about to be set aside, erased or
    // replaced: whatever holds a change to them in memory stores it now.
    void sessionEnding();
    // The tokens and the device data of the session have just been removed.
    void sessionCleared();

private:
    SessionEvents() = default;
};
