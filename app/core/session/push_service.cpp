/*
 * Answers the push calls on a system without push messaging: getting the token always throws, so
 * registration stops before its POST and both calls finish quietly.
 */
#include "core/session/push_service.h"

#include "core/api/api_client.h"

#include <QJsonObject>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<QString> deviceToken() {
    throw std::runtime_error("pas de messagerie push sur ce système");
    // Never reached, but it makes this function a coroutine, so the exception arrives at the
    // caller's co_await.
    co_return QString();
}

QJsonObject registrationBody(const QString& token) {
    return QJsonObject{{u"token"_s, token}, {u"platform"_s, u"android"_s}, {u"app"_s, u"event"_s}};
}
} // namespace

QCoro::Task<> PushService::init() {
    try {
        co_await deviceToken();
    } catch (const std::exception&) {
        // No push messaging on this platform.
    }
}

QCoro::Task<> PushService::registerTokenNow() {
    try {
        const QString token = co_await deviceToken();
        co_await apiClient().post(QStringLiteral("/notifications/device-token"), registrationBody(token));
    } catch (const std::exception&) {
        // Background work: a failed registration is ignored.
    }
}
