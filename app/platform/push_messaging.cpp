/*
 * Serves one process-wide messaging object, made on first use as the desktop form unless another
 * was installed before.
 */
#include "platform/push_messaging.h"

namespace {

[[noreturn]] void unavailable() {
    throw PlatformUnavailable("pas de messagerie push sur ce système");
}

std::unique_ptr<PushMessaging>& slot() {
    static std::unique_ptr<PushMessaging> messaging;
    return messaging;
}

} // namespace

QCoro::Task<> DesktopPushMessaging::initializeApp() {
    // The co_return below makes this a coroutine, so the exception is kept in the task and reaches
    // whoever awaits it; setBackgroundHandler is a plain function and throws at the call.
    unavailable();
    co_return;
}

QCoro::Task<> DesktopPushMessaging::requestPermission() {
    unavailable();
    co_return;
}

void DesktopPushMessaging::setBackgroundHandler(std::function<void(const PushMessage&)>) {
    unavailable();
}

QCoro::Task<std::optional<QString>> DesktopPushMessaging::getToken() {
    unavailable();
    co_return std::nullopt;
}

QCoro::Task<std::optional<PushMessage>> DesktopPushMessaging::getInitialMessage() {
    unavailable();
    co_return std::nullopt;
}

namespace platform {

PushMessaging& pushMessaging() {
    if (!slot())
        slot() = std::make_unique<DesktopPushMessaging>();
    return *slot();
}

void setPushMessaging(std::unique_ptr<PushMessaging> messaging) {
    // Destroys the previous object, so references taken earlier from pushMessaging() dangle.
    slot() = std::move(messaging);
}

} // namespace platform
