/*
 * Brings up the application against a fake backend and gives page tests the means to open a page,
 * read or click what a list row paints, and save pictures. start() has to come first, since the
 * helpers work on the window and backend it prepares. stop() takes both down again.
 */
#pragma once

#include "support/app_fixture.h"
#include "support/fake_booking_links.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

// The online booking pages' set-up: signed in, two spaces and the booking
// links' routes on the fake backend, the application's style sheet.
struct OnlineFixture : testenv::AppFixture {
    // Made in start() and dropped in stop(), so it is null outside a running test.
    std::unique_ptr<FakeBookingLinks> links;

    void start(QSize window = {1000, 800}) {
        AppFixture::start({.manualRetries = true, .window = window});
        backend().setCollection(QStringLiteral("/event/espaces"),
                                QJsonArray{QJsonObject{{"id", "e1"}, {"nom", "Salle Émeraude"}},
                                           QJsonObject{{"id", "e2"}, {"nom", "Jardin Baobab"}}});
        links = std::make_unique<FakeBookingLinks>(backend());
        AppTheme::apply(AppTheme::dark());
    }
    void stop() {
        // The application goes first, so the fake routes still exist while it shuts down.
        AppFixture::stop();
        links.reset();
    }

    template <class Screen> Screen* openShown(Screen* screen) {
        open(screen);
        if (!show())
            qWarning("the window is not exposed");
        return screen;
    }

    // A missing part reads as empty text, not as a failure; hasPart() tells the two apart.
    static QString painted(const ListView* list, int row, const char* name) {
        return list->paintedRow(row).value(QString::fromLatin1(name)).text;
    }
    static bool hasPart(const ListView* list, int row, const char* name) {
        return list->paintedRow(row).contains(QString::fromLatin1(name));
    }
    static void clickPart(ListView* list, int row, const char* name) {
        const QRect box = list->paintedRow(row).value(QString::fromLatin1(name)).rect;
        // A failure here leaves this helper but not the calling test, which runs on already marked
        // as failed.
        QVERIFY2(box.isValid(), name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Saves pictures of the window in both themes, and narrow, for a look by
    // eye (TAVIK_GRAB_DIR, else nothing).
    void grab(const QString& name) {
        if (testenv::grabDir().isEmpty())
            return;
        const QSize size = nav()->size();
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::saveGrab(nav(), name + (dark ? "_dark" : "_light") + ".png");
        }
        // The loop ends on the light theme, so the narrow picture is light too.
        nav()->resize(420, 780);
        testenv::saveGrab(nav(), name + "_narrow.png");
        nav()->resize(size);
        AppTheme::apply(AppTheme::dark());
        QCoreApplication::sendPostedEvents();
    }
};
