#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A push message as the messaging service delivers it: an optional
// notification part and a data part whose values are, as a rule, texts.
struct PushMessage {
    std::optional<QString> title; // of the notification part
    std::optional<QString> body;
    QJsonObject data;
};

// The platform offers no such service (the desktop).
class PlatformUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client side of the push messaging service. Every call may throw; the
// desktop form throws PlatformUnavailable from each.
class PushMessaging : public QObject {
    Q_OBJECT
public:
    // Initialises the default app of the messaging platform.
    virtual QCoro::Task<> initializeApp() = 0;
    // Whether at least one app has been initialised.
    virtual bool hasApp() const = 0;
    virtual QCoro::Task<> requestPermission() = 0;
    // Run for messages received while the application is in the background.
    virtual void setBackgroundHandler(std::function<void(const PushMessage&)> handler) = 0;
    // The device's token, none when the service has none yet.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // The message through which the user launched the application, if any.
    virtual QCoro::Task<std::optional<PushMessage>> getInitialMessage() = 0;

signals:
    void tokenRefreshed(const QString& token);
    // Received while the application is in front.
    void foregroundMessage(const PushMessage& message);
    // Opened by the user while the application was running.
    void messageOpened(const PushMessage& message);
};

// No messaging service on a desktop: every call fails.
class DesktopPushMessaging : public PushMessaging {
public:
    QCoro::Task<> initializeApp() override;
    bool hasApp() const override { return false; }
    QCoro::Task<> requestPermission() override;
    void setBackgroundHandler(std::function<void(const PushMessage&)> handler) override;
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override;
};

namespace platform {
PushMessaging& pushMessaging();
// Null puts the desktop form back.
void setPushMessaging(std::unique_ptr<PushMessaging> messaging);
} // namespace platform
