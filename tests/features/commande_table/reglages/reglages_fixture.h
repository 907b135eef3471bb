#pragma once

#include "support/app_fixture.h"
#include "support/fake_menu_settings.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

// The menu settings and figures tests' set-up: signed in, the menu's settings
// on the fake backend, the application's style sheet.
struct ReglagesFixture : testenv::AppFixture {
    std::unique_ptr<FakeMenuSettings> menu;

    void start() {
        AppFixture::start({.manualRetries = true, .window = {1000, 800}});
        menu = std::make_unique<FakeMenuSettings>(backend());
        AppTheme::apply(AppTheme::dark());
    }
    void stop() {
        AppFixture::stop();
        menu.reset();
    }

    template <class Screen> Screen* openShown(Screen* screen) {
        open(screen);
        if (!show())
            qWarning("the window is not exposed");
        return screen;
    }

    // Whether `page` still exists and is on the navigator.
    bool isOpen(const QPointer<QWidget>& page) const { return page && nav()->contains(page); }

    static bool showsError(const AsyncStateView* states, const QString& text) {
        return testenv::waitFor([&] { return states->errorText() == text; }) &&
               states->state() == AsyncStateView::State::Error;
    }
    static bool retryShown(const AsyncStateView* states) {
        return !states->errorView()->retryButton()->isHidden();
    }

    // Pictures of the window in both themes and narrow, for a look by eye
    // (TAVIK_GRAB_DIR, else nothing).
    void grab(const QString& name) {
        if (testenv::grabDir().isEmpty())
            return;
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::saveGrab(nav(), name + (dark ? "_dark" : "_light") + ".png");
        }
        const QSize size = nav()->size();
        nav()->resize(420, 780);
        testenv::saveGrab(nav(), name + "_narrow.png");
        nav()->resize(size);
        AppTheme::apply(AppTheme::dark());
        QCoreApplication::sendPostedEvents();
    }
};
