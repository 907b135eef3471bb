/*
 * Holds the process's notification and haptics services, and supplies desktop forms whose
 * operations here end in PlatformUnavailable. A getter builds the desktop form when its slot is
 * empty; a setter swaps in another service and destroys the one held before.
 */
#include "platform/local_notifications.h"

#include "platform/push_messaging.h"

namespace {

[[noreturn]] void unavailable() {
    throw PlatformUnavailable("pas de notifications locales sur ce système");
}

template <class Service, class Desktop> class Slot {
public:
    Service& get() {
        if (!m_service)
            m_service = std::make_unique<Desktop>();
        return *m_service;
    }
    // Null empties the slot, so the next get() builds the desktop form again. References handed
    // out earlier by get() dangle after this.
    void set(std::unique_ptr<Service> service) { m_service = std::move(service); }

private:
    std::unique_ptr<Service> m_service;
};

Slot<LocalNotifications, DesktopLocalNotifications> g_notifications;
Slot<Haptics, DesktopHaptics> g_haptics;

} // namespace

QCoro::Task<> DesktopLocalNotifications::initialize() {
    unavailable();
    // Not reached, but its presence makes the function a coroutine: the exception is kept in the
    // task and comes out at co_await, whereas heavyImpact() throws at the call itself.
    co_return;
}

QCoro::Task<bool> DesktopLocalNotifications::channelExists(QString) {
    unavailable();
    co_return false;
}

QCoro::Task<> DesktopLocalNotifications::createChannel(NotificationChannel) {
    unavailable();
    co_return;
}

QCoro::Task<> DesktopLocalNotifications::show(LocalNotification) {
    unavailable();
    co_return;
}

QCoro::Task<> DesktopLocalNotifications::cancel(int) {
    unavailable();
    co_return;
}

void DesktopHaptics::heavyImpact() {
    unavailable();
}

namespace platform {

LocalNotifications& localNotifications() {
    return g_notifications.get();
}

void setLocalNotifications(std::unique_ptr<LocalNotifications> service) {
    g_notifications.set(std::move(service));
}

Haptics& haptics() {
    return g_haptics.get();
}

void setHaptics(std::unique_ptr<Haptics> haptics) {
    g_haptics.set(std::move(haptics));
}

} // namespace platform
