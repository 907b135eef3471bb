#include "platform/alert_service.h"

#include <QCoreApplication>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

struct DesktopAlertService::Private {
    QHash<QString, QSoundEffect*> effects;
};

DesktopAlertService::DesktopAlertService() : d(std::make_unique<Private>()) {}

DesktopAlertService::~DesktopAlertService() {
    qDeleteAll(d->effects);
}

void DesktopAlertService::playSound(const QString& path) {
    QSoundEffect*& effect = d->effects[path];
    if (!effect) {
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
    }
    // A second alert while the first still sounds starts it again.
    effect->stop();
    effect->play();
}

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
        slot() = std::make_unique<DesktopAlertService>();
    }
    return *slot();
}

void setAlerts(std::unique_ptr<AlertService> alerts) {
    releaseWithApplication();
    slot() = std::move(alerts);
}

} // namespace platform
