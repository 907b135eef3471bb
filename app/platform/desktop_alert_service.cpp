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

// The entry data/media.so exports (platform/media_module.cpp).
extern "C" Q_DECL_EXPORT AlertService* tavik_media_create_alerts() {
    return new DesktopAlertService;
}
