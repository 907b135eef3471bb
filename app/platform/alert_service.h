#pragma once

#include <QString>
#include <memory>

// The alert of a new event (the kitchen display's new order): a short bundled
// sound and a strong haptic impulse. A desktop has no haptics: that call does
// nothing. Failures are swallowed: an alert never stops the caller.
class AlertService {
public:
    virtual ~AlertService() = default;
    // Plays the sound file at `path` once.
    virtual void playSound(const QString& path) = 0;
    virtual void heavyImpact() = 0;
};

// QtMultimedia's sound effect, one per file, kept for later alerts.
class DesktopAlertService : public AlertService {
public:
    DesktopAlertService();
    ~DesktopAlertService() override;
    void playSound(const QString& path) override;
    void heavyImpact() override {}

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Counts the alerts instead of sounding them; for tests.
class CountingAlertService : public AlertService {
public:
    int sounds = 0;
    int impacts = 0;
    QString lastPath;
    void playSound(const QString& path) override {
        ++sounds;
        lastPath = path;
    }
    void heavyImpact() override { ++impacts; }
};

namespace platform {

AlertService& alerts();
void setAlerts(std::unique_ptr<AlertService> alerts);

} // namespace platform
