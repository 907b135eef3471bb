#pragma once

#include "platform/local_notifications.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>

// Rings like a telephone call for a booking request from the marketplace: a
// high-priority local notification with its own sound and a full-screen page
// that counts the ringing down. One alert at a time; the ringing stops after
// 30 seconds, or as soon as the user answers or postpones. Preparing,
// ringing and stopping never fail towards their callers.
class BookingAlert {
public:
    static constexpr int kNotificationId = 7700;
    static constexpr int kRingSeconds = 30;

    // Prepares the local-notification service and the ringing channel once;
    // a failure leaves it unprepared, so the next call tries again.
    static QCoro::Task<> init();
    // True when data "ring" is the text "1" or the number 1.
    static bool isRing(const QJsonObject& data);
    // Shows the alert and rings; runs `answer` when the user chooses to answer.
    // Returns at once when no navigator exists or an alert is already showing.
    static QCoro::Task<> present(QString title, QString text, std::function<void()> answer);
    static QCoro::Task<> ring(QString title, QString body);
    // Cancels the ringing notification.
    static QCoro::Task<> stop();

    static bool channelReady();
    static bool isShowing();

    static NotificationChannel channel();
    static LocalNotification ringing(const QString& title, const QString& body);

    // Back to the state of a new process (tests).
    static void reset();
};
