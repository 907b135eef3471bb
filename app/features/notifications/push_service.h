#pragma once

#include "core/notifications/app_notification.h"
#include "platform/push_messaging.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <chrono>
#include <optional>

class ProviderContainer;

// Push messages: registers the device's messaging token with the backend,
// turns each message received while the application is in front into an
// in-app notification, rings for booking requests, and opens the screen of a
// message the user opens. Every failure is swallowed: on a desktop, which has
// no messaging service, the set-up stops at its first step.
class PushService : public QObject {
    Q_OBJECT
public:
    static PushService& instance();

    // Sets push handling up once at start (not awaited by the entry). The
    // container must outlive the messaging service's subscriptions.
    static QCoro::Task<> init(ProviderContainer& container);
    // Registers the current token when the messaging platform is initialised;
    // called after a sign-in, a registration or a team join. Never fails.
    static QCoro::Task<> registerTokenNow();
    // POST "/notifications/device-token"; every failure is swallowed.
    static QCoro::Task<> _registerToken(QString token);

    // "litige:<id>" or "reservation:<id>" from the message's data, or its
    // ready-made "route"; none when it names nothing.
    static std::optional<QString> routeFromData(const QJsonObject& data);
    static NotifType _typeFromData(const QJsonValue& type);
    // Opens the dispute or the reservation a message is about, over whatever
    // is shown; other routes are left to the notification list.
    static void _ouvrir(const QJsonObject& data);
    // A message received in front: the in-app notification, the dispute
    // counter, and the ring when the message asks for it.
    static void _onForeground(ProviderContainer& container, const PushMessage& message);

    // A message that launched the application opens this long after set-up.
    static constexpr std::chrono::milliseconds kLaunchDelay{1500};

signals:
    // A message about a customer dispute arrived: the disputes' counter reloads.
    void disputeReceived();

private:
    PushService() = default;
};

namespace push_service {
// The handler of messages received in the background: nothing to do.
void _backgroundHandler(const PushMessage& message);
} // namespace push_service
