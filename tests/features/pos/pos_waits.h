#pragma once

#include "support/fake_backend.h"
#include "support/round_trip.h"
#include "support/screen_grab.h"
#include "support/test_env.h"
#include "support/test_wait.h"
#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QWidget>

// Waits of the till's tests that stand for "the step is over", and their pictures.
namespace pos_waits {

// The sign a check that nothing was sent waits for (testenv::roundTrip).
inline bool roundTrip(FakeBackend& backend) {
    return testenv::roundTrip(backend);
}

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
