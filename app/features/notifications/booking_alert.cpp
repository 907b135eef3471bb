/*
 * Presents one booking request at a time as a ringing notification plus a page. present() drives
 * it: it claims the alert, starts ring() without waiting for it, waits for the page's result, runs
 * the answer if chosen, then cancels the notification. ring() goes through init(), which prepares
 * the channel. Two process-wide flags hold the state: whether the channel is ready and whether an
 * alert is up.
 */
#include "features/notifications/booking_alert.h"

#include "features/notifications/screens/booking_alert_screen.h"
#include "ui/navigation/navigator.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

bool g_channelReady = false;
bool g_showing = false;

} // namespace

// On Android the sound and importance of a channel are fixed once it is created, and init()
// creates it only when its id is absent. Changing these values therefore has no effect on a device
// that already has the channel, unless the id changes too.
NotificationChannel BookingAlert::channel() {
    return {
        .id = u"tavik_reservations"_s,
        .name = u"Nouvelles réservations"_s,
        .description = u"Sonnerie des demandes de réservation reçues depuis Tavikplace"_s,
        .maxImportance = true,
        .sound = true,
        .soundResource = u"reservation"_s,
        .vibration = true,
        .lights = false,
        .badge = true,
        .audioUsage = u"notificationRingtone"_s,
    };
}

// The pattern alternates pauses and vibrations in milliseconds: three bursts of 600 separated by
// 300, then a rest of 1200. One round lasts 3600, so about eight fit in the timeout of 30 * 1000
// ms.
LocalNotification BookingAlert::ringing(const QString& title, const QString& body) {
    return {
        .id = kNotificationId,
        .title = title,
        .body = body,
        .channelId = channel().id,
        .maxPriority = true,
        .soundResource = u"reservation"_s,
        .vibrationPattern = {0, 600, 300, 600, 300, 600, 1200},
        .category = u"call"_s,
        .extraFlags = 4, // insistent: sound and vibration repeat until cancelled or opened
        .timeout = std::chrono::milliseconds(kRingSeconds * 1000),
        .autoCancel = true,
        .showWhen = true,
        .ongoing = false,
        .silent = false,
        .fullScreenIntent = false,
    };
}

QCoro::Task<> BookingAlert::init() {
    if (g_channelReady)
        co_return;
    try {
        LocalNotifications& service = platform::localNotifications();
        co_await service.initialize();
        if (service.hasChannels()) {
            // Named locals across the awaits: GCC 12 destroys such temporaries twice.
            NotificationChannel settings = channel();
            const bool exists = co_await service.channelExists(settings.id);
            if (!exists)
                co_await service.createChannel(std::move(settings));
        }
        // Set last, so an exception in any step above leaves it false. A platform without channels
        // is ready once initialize() succeeds.
        g_channelReady = true;
    } catch (...) {
        // Not ready: the next call tries again.
    }
}

// A missing key, the boolean true or the text "01" does not ring.
bool BookingAlert::isRing(const QJsonObject& data) {
    const QJsonValue ring = data.value(u"ring"_s);
    return (ring.isString() && ring.toString() == u"1"_s) || (ring.isDouble() && ring.toDouble() == 1.0);
}

QCoro::Task<> BookingAlert::ring(QString title, QString body) {
    co_await init();
    if (!g_channelReady)
        co_return;
    try {
        LocalNotification notification = ringing(title, body);
        co_await platform::localNotifications().show(std::move(notification));
    } catch (...) {
        // A silent alert still shows its page.
    }
}

QCoro::Task<> BookingAlert::stop() {
    try {
        co_await platform::localNotifications().cancel(kNotificationId);
    } catch (...) {
    }
}

QCoro::Task<> BookingAlert::present(QString title, QString text, std::function<void()> answer) {
    Navigator* navigator = navigatorKey();
    if (!navigator || g_showing)
        co_return;
    // No await lies between the test above and this line, so a second call on the same thread
    // cannot slip in.
    g_showing = true;
    ring(title, text);
    std::exception_ptr failure;
    try {
        auto* page = new BookingAlertScreen(title, text);
        const QVariant choice = co_await navigator->pushForResult(page);
        // A page closed without a result gives an invalid QVariant, which reads as false, so the
        // request is not answered.
        if (choice.toBool() && answer)
            answer();
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the exception is kept until the flag is
        // cleared and the ringing cancelled, then thrown again.
        failure = std::current_exception();
    }
    g_showing = false;
    co_await stop();
    if (failure)
        std::rethrow_exception(failure);
}

bool BookingAlert::channelReady() {
    return g_channelReady;
}

bool BookingAlert::isShowing() {
    return g_showing;
}

void BookingAlert::reset() {
    g_channelReady = false;
    g_showing = false;
}
