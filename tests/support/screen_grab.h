#pragma once

#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>

namespace testenv {

// Where a test saves pictures of its screens for a look by eye: TAVIK_GRAB_DIR
// (made when missing), or empty when it is unset, and then nothing is saved
// (restyling a window in both themes to grab it costs more than most tests).
inline QString grabDir() {
    const QString dir = qEnvironmentVariable("TAVIK_GRAB_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// Saves `widget`'s window as <name>-dark.png and <name>-light.png under
// grabDir(), when set; the dark theme is back afterwards.
inline void grabBothThemes(QWidget* widget, const QString& name) {
    const QString dir = grabDir();
    if (dir.isEmpty())
        return;
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        QCoreApplication::processEvents();
        widget->window()->grab().save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
    }
    AppTheme::apply(AppTheme::dark());
    QCoreApplication::processEvents();
}

// Saves `window` in both themes at each of `sizes` as <name>-<w>x<h>-dark.png
// and -light.png, when TAVIK_GRAB_DIR is set; the window's size is back afterwards.
inline void grabAtSizes(QWidget* window, const QString& name, const QList<QSize>& sizes) {
    if (grabDir().isEmpty())
        return;
    const QSize before = window->size();
    for (const QSize size : sizes) {
        window->resize(size);
        QCoreApplication::processEvents();
        grabBothThemes(window, name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()));
    }
    window->resize(before);
    QCoreApplication::processEvents();
}

// Saves `window` at each size of a small laptop's screen and of a common one
// (1024 x 560 and 600, 860 x 600, 1366 x 768), as grabAtSizes.
inline void grabAtScreenSizes(QWidget* window, const QString& name) {
    grabAtSizes(window, name, {QSize(1024, 560), QSize(1024, 600), QSize(860, 600), QSize(1366, 768)});
}

// Saves `widget`'s window below 900 px wide, short and tall (860 x 560,
// 760 x 900), as grabAtSizes.
inline void grabNarrow(QWidget* widget, const QString& name) {
    grabAtSizes(widget->window(), name, {QSize(860, 560), QSize(760, 900)});
}

// A name that tries a screen's layout: Arabic with direction marks left open,
// then 300 letters without a break.
inline QString hostileName() {
    return QStringLiteral("\u202B\u0639\u0627\u0626\u0634\u0629 \u200F\u0643\u0648\u0646\u064A ") +
           QString(300, QLatin1Char('m'));
}

// A name pasted from a chat: a right-to-left override left open, Arabic in an
// isolate, then 300 letters without a break.
inline QString pastedName() {
    return QStringLiteral("\u202EAwa \u2067\u0639\u0627\u0626\u0634\u0629 \u0643\u0648\u0646\u064A\u2069 ") +
           QString(300, QLatin1Char('W'));
}

// The window sizes a screen is looked at by eye: a small laptop's, short and
// tall, a netbook's and a common one.
inline QList<QSize> lookSizes() {
    return {QSize(860, 600), QSize(860, 900), QSize(1024, 600), QSize(1366, 768)};
}

// Saves `window` at the sizes a sheet is looked at: short and tall below 900
// px wide, a small laptop and a common screen (860 x 600 and 900, 1024 x 600,
// 1366 x 768), as grabAtSizes.
inline void grabSheetSizes(QWidget* window, const QString& name) {
    grabAtSizes(window, name, lookSizes());
}

// A name that tries a layout harder: 300 letters without a break, a
// right-to-left override left open, and Arabic in an isolate.
inline QString overriddenName() {
    return QString(300, QLatin1Char('w')) +
           QStringLiteral(" \u202Eevil.exe \u2067\u0645\u0624\u0633\u0633\u0629 "
                          "\u0627\u0644\u0623\u062D\u062F\u0627\u062B\u2069");
}

// Saves a picture of `widget` as grabDir()/<name> (a file name ending in
// ".png"), only when TAVIK_GRAB_DIR is set; the layouts and restyling already
// asked for are done first.
inline void saveGrab(QWidget* widget, const QString& name) {
    const QString dir = grabDir();
    if (dir.isEmpty())
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    widget->grab().save(dir + u'/' + name);
}

} // namespace testenv
