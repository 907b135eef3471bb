/*
 * Connects the messaging platform to the rest of the application. init() registers the device
 * token and subscribes to token changes, foreground messages and opened messages. A foreground
 * message becomes an in-app notification and may also ring through BookingAlert; an opened
 * message, or an answered ring, goes to _ouvrir(). Both paths read the destination with
 * routeFromData(), so they agree on what a message is about.
 */
#include "features/notifications/push_service.h"

#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/notifications/notification_model.h"
#include "features/notifications/booking_alert.h"
#include "features/notifications/notification_routes.h"

using namespace Qt::StringLiterals;

namespace {

// Registration runs through a client of its own, under the usual bearer and
// renewal rules.
ApiClient& registrationClient() {
    static ApiClient* client = new ApiClient(&PushService::instance());
    return *client;
}

// Anything but text gives an empty string, so a numeric id such as 42 counts as absent for the
// callers.
QString nonEmptyText(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// Only a missing part falls through to the data and then to the default; a part that is present
// but empty is kept.
QString textOr(const std::optional<QString>& part, const QJsonValue& fallback, const QString& otherwise) {
    if (part)
        return *part;
    if (fallback.isString())
        return fallback.toString();
    return otherwise;
}

} // namespace

PushService& PushService::instance() {
    // Never deleted, so it stays valid as the context of the connections and timer until the
    // process ends.
    static PushService* service = new PushService;
    return *service;
}

QCoro::Task<> PushService::init(ProviderContainer& container) {
    PushMessaging& messaging = platform::pushMessaging();
    try {
        co_await messaging.initializeApp();
    } catch (...) {
        co_return; // no messaging service: nothing else is set up
    }
    try {
        // Swallows its own failures, so an unprepared channel does not end the set-up; ring()
        // tries again later.
        co_await BookingAlert::init();
        co_await messaging.requestPermission();
        messaging.setBackgroundHandler(&push_service::_backgroundHandler);
        const std::optional<QString> token = co_await messaging.getToken();
        if (token)
            co_await _registerToken(*token);
        // Every run of init() adds another set of connections, so a second run would handle each
        // message twice.
        connect(&messaging, &PushMessaging::tokenRefreshed, &instance(),
                [](const QString& fresh) { _registerToken(fresh); });
        connect(&messaging, &PushMessaging::foregroundMessage, &instance(),
                [&container](const PushMessage& message) { _onForeground(container, message); });
        connect(&messaging, &PushMessaging::messageOpened, &instance(),
                [](const PushMessage& message) { _ouvrir(message.data); });
        const std::optional<PushMessage> initial = co_await messaging.getInitialMessage();
        // The data is copied into the timer's callback, because this coroutine and its locals are
        // gone by the time it fires.
        if (initial)
            app_clock::singleShot(kLaunchDelay, &instance(), [data = initial->data] { _ouvrir(data); });
    } catch (...) {
        // The first failure ends the set-up silently.
    }
}

QCoro::Task<> PushService::registerTokenNow() {
    try {
        PushMessaging& messaging = platform::pushMessaging();
        if (!messaging.hasApp())
            co_return;
        const std::optional<QString> token = co_await messaging.getToken();
        if (token)
            co_await _registerToken(*token);
    } catch (...) {
        // Background work: a failed registration is ignored.
    }
}

// The token is taken by value: the refresh handler does not await the task, so a reference could
// die while the request is pending.
QCoro::Task<> PushService::_registerToken(QString token) {
    try {
        const QJsonObject body{{u"token"_s, token}, {u"platform"_s, u"android"_s}, {u"app"_s, u"event"_s}};
        co_await registrationClient().post(u"/notifications/device-token"_s, body);
    } catch (...) {
        // No retry: the next sign-in or token refresh registers again.
    }
}

// A ready-made "route" wins over the type. Otherwise type "dispute" with id "42" gives
// "litige:42".
std::optional<QString> PushService::routeFromData(const QJsonObject& data) {
    const QString route = nonEmptyText(data.value(u"route"_s));
    if (!route.isEmpty())
        return route;
    const QString type = nonEmptyText(data.value(u"type"_s));
    if (type == u"dispute"_s) {
        const QString id = nonEmptyText(data.value(u"id"_s));
        if (!id.isEmpty())
            return u"litige:"_s + id;
    } else if (type == u"marketplace_event"_s) {
        // "id" stands in only when "reservationId" is missing or null. An empty or numeric
        // "reservationId" does not fall back, and gives no route.
        const QJsonValue reservation = data.value(u"reservationId"_s);
        const QString id = nonEmptyText(
            reservation.isUndefined() || reservation.isNull() ? data.value(u"id"_s) : reservation);
        if (!id.isEmpty())
            return u"reservation:"_s + id;
    }
    return std::nullopt;
}

NotifType PushService::_typeFromData(const QJsonValue& type) {
    if (!type.isString())
        return NotifType::systeme;
    const QString name = type.toString();
    // These two backend names differ from the application's own type names, so they are mapped
    // before the lookup by name.
    if (name == u"dispute"_s)
        return NotifType::litige;
    if (name == u"marketplace_event"_s)
        return NotifType::reservation;
    return notif_type::fromName(name);
}

void PushService::_ouvrir(const QJsonObject& data) {
    const std::optional<QString> route = routeFromData(data);
    if (!route)
        return;
    const std::optional<notification_routes::Target> target = notification_routes::parse(*route);
    // A ready-made route can parse to another kind, such as "devis:3"; it is dropped here, though
    // _onForeground() still stores it in the notification.
    if (!target || (target->kind != notification_routes::Kind::litige &&
                    target->kind != notification_routes::Kind::reservation))
        return;
    notification_routes::open(*target,
                              textOr(std::nullopt, data.value(u"reference"_s), u"Demande Tavikplace"_s));
}

void PushService::_onForeground(ProviderContainer& container, const PushMessage& message) {
    const QJsonObject& data = message.data;
    notification_model::pousserNotif(
        container, {
                       .titre = textOr(message.title, data.value(u"titre"_s), u"Notification"_s),
                       .message = textOr(message.body, data.value(u"message"_s), {}),
                       .type = _typeFromData(data.value(u"type"_s)),
                       .route = routeFromData(data),
                   });
    // Tests the raw type, so the signal goes out even when the message names no id.
    if (data.value(u"type"_s) == u"dispute"_s)
        emit instance().disputeReceived();
    if (BookingAlert::isRing(data)) {
        // Not awaited, so the lambda holds its own copy of the data: the message is only a
        // reference and the user may answer much later. While another alert is showing this
        // returns at once, and the in-app notification above is what remains.
        BookingAlert::present(
            textOr(message.title, data.value(u"title"_s), u"Nouvelle demande de réservation"_s),
            textOr(message.body, data.value(u"body"_s), {}), [data] { _ouvrir(data); });
    }
}

namespace push_service {

void _backgroundHandler(const PushMessage&) {}

} // namespace push_service
