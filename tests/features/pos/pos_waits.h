#pragma once

#include "features/pos/pos_sync_service.h"
#include "features/pos/selling/pos_screen.h"
#include "support/fake_backend.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/test_env.h"
#include "support/test_wait.h"
#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <memory>

// Waits of the till's tests that stand for "the step is over", and their pictures.
namespace pos_waits {

// The sign a check that nothing was sent waits for (testenv::roundTrip).
inline bool roundTrip(FakeBackend& backend) {
    return testenv::roundTrip(backend);
}

// The catalogue of till `caisseId` as the selling screen holds it, once answered: a read under
// way is waited for (one given up for a newer read is not the one that counts).
inline bool catalogueRead(const QString& caisseId) {
    auto answered = std::make_shared<bool>(false);
    [](QString caisseId, std::shared_ptr<bool> answered) -> QCoro::Task<> {
        try {
            co_await providers().readFuture(produitsCaisseProvider(caisseId));
        } catch (...) {
        }
        *answered = true;
    }(caisseId, answered);
    return testenv::waitFor([&] { return *answered; });
}

// Made before a selling screen opens, whose first frame starts a sync run: over() waits for that
// run's end and the catalogue read that its end brings. Not a count of the backend's reads: a read
// still under way when the run ends is given up for the new one, and whether the backend had
// received it by then is a matter of timing.
class FirstSyncRun {
public:
    FirstSyncRun() : m_ended(providers().read(posSyncServiceProvider).get(), &PosSyncService::synchronise) {}
    bool over(const QString& caisseId) {
        return testenv::waitFor([this] { return !m_ended.isEmpty(); }) && catalogueRead(caisseId);
    }

private:
    QSignalSpy m_ended;
};

// What is posted (a restyle, a layout, a repaint) is handled before a picture.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// `widget` as it stands, saved as <name>.png under TAVIK_GRAB_DIR; nothing when it is unset.
inline void picture(QWidget* widget, const QString& name) {
    const QString dir = testenv::grabDir();
    if (dir.isEmpty())
        return;
    settle();
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// The same in the dark then the light theme (<name>_dark, <name>_light); the light theme stays.
inline void bothThemes(QWidget* widget, const QString& name) {
    if (testenv::grabDir().isEmpty())
        return;
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        picture(widget, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
    }
}

} // namespace pos_waits
