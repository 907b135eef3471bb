#pragma once

#include "support/app_fixture.h"
#include "support/fake_payout.h"
#include "support/screen_grab.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/snack_bar.h"

#include <QTest>
#include <memory>

// The payout screens' set-up: signed in, the payout side on the fake backend.
struct PayoutFixture : testenv::AppFixture {
    std::unique_ptr<FakePayout> payout;

    void start(QSize window = {900, 800}) {
        AppFixture::start({.manualRetries = true, .window = window});
        payout = std::make_unique<FakePayout>(backend());
        AppTheme::apply(AppTheme::dark());
    }
    void stop() {
        AppFixture::stop();
        payout.reset();
    }
    static QString snack() { return spaced(SnackBar::current() ? SnackBar::current()->text() : QString()); }
    // The amounts' narrow and no-break spaces as plain spaces, for readable expectations.
    static QString spaced(QString text) {
        return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    }

    // The open dialog's child `name`, once it shows.
    template <class W = QPushButton> static W* dialogChild(const char* name) {
        W* found = nullptr;
        (void)testenv::waitFor([&] {
            found = Navigator::instance()->findChild<W*>(QLatin1String(name));
            return found && found->isVisible();
        });
        return found;
    }
    // Clicks the painted part `name` of `row`.
    static void clickPart(ListView* list, int row, const char* name) {
        const QRect box = list->paintedRow(row).value(QLatin1String(name)).rect;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Saves a picture of `widget` in both themes for a look by eye (TAVIK_GRAB_DIR, else nothing).
    static void grab(QWidget* widget, const QString& name) {
        if (testenv::grabDir().isEmpty())
            return;
        testenv::saveGrab(widget, name + "-dark.png");
        AppTheme::apply(AppTheme::light());
        testenv::saveGrab(widget, name + "-light.png");
        AppTheme::apply(AppTheme::dark());
    }
};
