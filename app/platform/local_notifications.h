#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

// A category of notifications with its own sound settings.
struct NotificationChannel {
    QString id;
    QString name;
    QString description;
    bool maxImportance = false;
    bool sound = false;
    QString soundResource; // a raw sound resource of the application
    bool vibration = false;
    bool lights = false;
    bool badge = false;
    QString audioUsage;
};

// One notification shown by the device.
struct LocalNotification {
    int id = 0;
    QString title;
    QString body;
    QString channelId;
    bool maxPriority = false;
    QString soundResource;
    QList<int> vibrationPattern; // milliseconds: wait, vibrate, pause, vibrate...
    QString category;
    int extraFlags = 0;
    std::chrono::milliseconds timeout{0};
    bool autoCancel = false;
    bool showWhen = false;
    bool ongoing = false;
    bool silent = false;
    bool fullScreenIntent = false;
};

// The device's local-notification service. Every call may throw; the
// desktop form throws PlatformUnavailable (push_messaging.h) from each.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    virtual QCoro::Task<> initialize() = 0;
    // Whether the platform groups notifications in channels.
    virtual bool hasChannels() const = 0;
    virtual QCoro::Task<bool> channelExists(QString id) = 0;
    virtual QCoro::Task<> createChannel(NotificationChannel channel) = 0;
    virtual QCoro::Task<> show(LocalNotification notification) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;
};

class DesktopLocalNotifications : public LocalNotifications {
public:
    QCoro::Task<> initialize() override;
    bool hasChannels() const override { return false; }
    QCoro::Task<bool> channelExists(QString id) override;
    QCoro::Task<> createChannel(NotificationChannel channel) override;
    QCoro::Task<> show(LocalNotification notification) override;
    QCoro::Task<> cancel(int id) override;
};

// Haptic feedback; the desktop form throws PlatformUnavailable.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void heavyImpact() = 0;
};

class DesktopHaptics : public Haptics {
public:
    void heavyImpact() override;
};

namespace platform {
LocalNotifications& localNotifications();
// Null puts the desktop form back.
void setLocalNotifications(std::unique_ptr<LocalNotifications> service);
Haptics& haptics();
void setHaptics(std::unique_ptr<Haptics> haptics);
} // namespace platform
