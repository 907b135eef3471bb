#include "platform/alert_service.h"

#include "platform/media_module.h"

#include <QCoreApplication>

namespace {

std::unique_ptr<AlertService>& slot() {
    static std::unique_ptr<AlertService> service;
    return service;
}

// The sound effects are Qt objects: they go with the application object.
void releaseWithApplication() {
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine([] { slot().reset(); });
        registered = true;
    }
}

} // namespace

namespace platform {

AlertService& alerts() {
    if (!slot()) {
        releaseWithApplication();
        slot() = media_module::createAlerts();
    }
    return *slot();
}

void setAlerts(std::unique_ptr<AlertService> alerts) {
    releaseWithApplication();
    slot() = std::move(alerts);
}

} // namespace platform
