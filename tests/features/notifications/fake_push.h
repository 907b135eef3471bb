/*
 * In-memory push messaging, local notifications and haptics, for tests that run without a device.
 * Tests set the public fields beforehand to choose the answers, then read the recorded calls
 * afterwards. The first two services can be told to fail and then throw PlatformUnavailable; the
 * haptics one just counts.
 */
#pragma once

#include "platform/local_notifications.h"
#include "platform/push_messaging.h"

#include <QList>
#include <QStringList>

// A messaging service that works: it hands out a token, records what the
// set-up asked, and lets a test deliver messages. `failAt` names the call
// that fails ("initializeApp", "requestPermission", "getToken"...).
class FakePushMessaging : public PushMessaging {
public:
    QString failAt;
    // Set to nullopt, the service answers but has no token, which is a different case from
    // getToken() throwing through failAt.
    std::optional<QString> token = QStringLiteral("fcm-token-1");
    std::optional<PushMessage> initial;
    QStringList calls;
    bool initialised = false;
    bool backgroundHandlerSet = false;

    QCoro::Task<> initializeApp() override {
        // Throws before the flag is set, so hasApp() stays false after a failed start.
        step("initializeApp");
        initialised = true;
        co_return;
    }
    bool hasApp() const override { return initialised; }
    QCoro::Task<> requestPermission() override {
        step("requestPermission");
        co_return;
    }
    void setBackgroundHandler(std::function<void(const PushMessage&)>) override {
        // This is no coroutine: a failure is thrown straight at the caller, not on awaiting a
        // task. The handler itself is not kept, so it never runs.
        step("setBackgroundHandler");
        backgroundHandlerSet = true;
    }
    QCoro::Task<std::optional<QString>> getToken() override {
        step("getToken");
        co_return token;
    }
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override {
        step("getInitialMessage");
        co_return initial;
    }

    void deliver(const PushMessage& message) { emit foregroundMessage(message); }
    void open(const PushMessage& message) { emit messageOpened(message); }
    void refreshToken(const QString& fresh) { emit tokenRefreshed(fresh); }

private:
    void step(const char* name) {
        // Noted before the failure check, so the call that fails is in the list too: with failAt
        // "getToken", calls ends with "getToken".
        calls << QLatin1String(name);
        if (failAt == QLatin1String(name))
            throw PlatformUnavailable(name);
    }
};

// A local-notification service that records what it shows and cancels.
class FakeLocalNotifications : public LocalNotifications {
public:
    bool fail = false;
    bool channels = true;
    int initialisations = 0;
    QList<NotificationChannel> created;
    QList<LocalNotification> shown;
    QList<int> cancelled;

    QCoro::Task<> initialize() override {
        // Counted before the check, so failed attempts count as well.
        ++initialisations;
        check();
        co_return;
    }
    bool hasChannels() const override { return channels; }
    QCoro::Task<bool> channelExists(QString id) override {
        // Knows the channels made through createChannel() and no others; a creation that failed
        // leaves nothing to find.
        check();
        for (const NotificationChannel& c : created)
            if (c.id == id)
                co_return true;
        co_return false;
    }
    QCoro::Task<> createChannel(NotificationChannel channel) override {
        check();
        created << channel;
        co_return;
    }
    QCoro::Task<> show(LocalNotification notification) override {
        check();
        shown << notification;
        co_return;
    }
    QCoro::Task<> cancel(int id) override {
        check();
        cancelled << id;
        co_return;
    }

private:
    void check() const {
        // Runs before the lists are touched, so a failed call leaves no trace in created, shown or
        // cancelled.
        if (fail)
            throw PlatformUnavailable("notifications");
    }
};

class FakeHaptics : public Haptics {
public:
    int impulses = 0;
    void heavyImpact() override { ++impulses; }
};
