#pragma once

#include "support/posted_events.h"
#include "support/test_wait.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <initializer_list>

// What a screen test looks at beyond its own page: the snack bar shown and
// the dialog or sheet on top.
namespace testenv {

// The text of the snack bar shown now, or empty.
inline QString shownSnack() {
    return SnackBar::current() ? SnackBar::current()->text() : QString();
}

// Every snack bar shown while it lives, in order, each as it showed. A snack
// bar hides itself after a few seconds: on a loaded machine a check that
// looks at the one shown now may come after it has gone; this one is told of
// each as it shows.
class SnackLog : public QObject {
public:
    SnackLog() { qApp->installEventFilter(this); }
    ~SnackLog() override { qApp->removeEventFilter(this); }
    SnackLog(const SnackLog&) = delete;
    SnackLog& operator=(const SnackLog&) = delete;

    const QStringList& shown() const { return m_shown; }
    // The text of the first one shown, or empty.
    QString first() const { return m_shown.isEmpty() ? QString() : m_shown.first(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* bar = qobject_cast<SnackBar*>(watched))
                m_shown << bar->text();
        return false;
    }

private:
    QStringList m_shown;
};

// The text a button shows, as Qt reads its mnemonics: a lone "&" marks the
// shortcut and is not shown, "&&" shows as "&".
inline QString shownText(QAbstractButton* button) {
    QAccessibleInterface* shown = button ? QAccessible::queryAccessibleInterface(button) : nullptr;
    return shown ? shown->text(QAccessible::Name) : QString();
}

// The visible buttons and labels of `window` that reach past its left or right
// edge (cut, or out of reach), each by its name or else its text.
inline QStringList outSideways(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    QStringList out;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        auto* label = qobject_cast<QLabel*>(widget);
        if ((!button && !label) || !widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        const int left = widget->mapTo(window, QPoint(0, 0)).x();
        if (left >= 0 && left + widget->width() <= window->width())
            continue;
        const QString name = widget->objectName();
        out << (!name.isEmpty() ? name : button ? button->text() : label->text().left(40));
    }
    return out;
}

// The visible word-wrapped labels under `root` given less height than their
// lines need at their width (their text cut at the top or bottom), each by
// its name or else its text.
inline QStringList squeezedLabels(QWidget* root) {
    QCoreApplication::sendPostedEvents();
    QStringList squeezed;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root->window()) || !label->wordWrap() || label->text().isEmpty())
            continue;
        if (label->height() < label->heightForWidth(label->width()))
            squeezed << (!label->objectName().isEmpty() ? label->objectName() : label->text().left(40));
    }
    return squeezed;
}

// Whether the whole of `widget` shows inside its window: none of it out of reach.
inline bool withinWindow(QWidget* widget) {
    QCoreApplication::sendPostedEvents();
    QWidget* window = widget->window();
    return widget->isVisible() &&
           window->rect().contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

// The overlay on top once it is a `Dialog` (waits up to testenv::waitTimeout()), or null.
template <class Dialog> Dialog* overlayOf(Navigator* nav) {
    Dialog* shown = nullptr;
    (void)waitFor([&] { return (shown = qobject_cast<Dialog*>(nav->currentOverlay())) != nullptr; });
    return shown;
}

// The overlay shown now when it is a `Dialog`, without waiting: what a wait for
// an overlay to go away checks (overlayOf waits for one to come).
template <class Dialog> Dialog* shownOverlay(Navigator* nav) {
    return qobject_cast<Dialog*>(nav->currentOverlay());
}

// The buttons shown in `root` that the user cannot reach: cut by the window's
// edge or by a parent, outside any area that scrolls to them. Empty when
// every one is whole in view or inside a scroll area.
inline QStringList unreachableButtons(QWidget* root) {
    QStringList cut;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->width() <= 0)
            continue;
        bool scrolls = false;
        for (QWidget* up = button->parentWidget(); up && up != root->window(); up = up->parentWidget())
            scrolls = scrolls || qobject_cast<QAbstractScrollArea*>(up) != nullptr;
        if (scrolls)
            continue;
        const QRect inWindow(button->mapTo(button->window(), QPoint()), button->size());
        if (!button->window()->rect().contains(inWindow) ||
            button->visibleRegion().boundingRect() != button->rect())
            cut.append(button->objectName().isEmpty() ? shownText(button) : button->objectName());
    }
    return cut;
}

// A "state" column of rows, one a state a screen is looked at in: by default
// ordinary data, a hostile name, the backend refusing connections, a
// refusal under a field.
inline void stateRows(std::initializer_list<const char*> states = {"ordinaire", "nom", "hors-ligne",
                                                                   "refus"}) {
    QTest::addColumn<QString>("state");
    for (const char* state : states)
        QTest::newRow(state) << QString::fromLatin1(state);
}

// What a user could not reach in `shown` on a low window (860 x 600 and
// 1024 x 600): the window widened past its width, or unreachableButtons,
// each said with the size. Empty when everything is in reach.
inline QStringList outOfReachOnLowWindows(QWidget* shown) {
    QStringList wrong;
    QWidget* window = shown->window();
    for (const QSize size : {QSize(860, 600), QSize(1024, 600)}) {
        window->resize(size);
        // The window system's resize, then the layouts it asks for.
        QCoreApplication::processEvents();
        runPosted();
        const QString at = QStringLiteral("%1 x %2 : ").arg(size.width()).arg(size.height());
        if (const int least = window->minimumSizeHint().width(); least > size.width())
            wrong.append(at + QStringLiteral("fenêtre élargie à %1").arg(least));
        for (const QString& button : unreachableButtons(shown))
            wrong.append(at + button);
    }
    return wrong;
}

// How much what `widget` draws stands out from the ground at its corner, as
// its parent shows it: the largest contrastRatio of its pixels to that ground.
inline double drawnContrast(QWidget* widget) {
    const QImage image = widget->parentWidget()->grab(widget->geometry()).toImage();
    const QColor ground = image.pixelColor(1, 1);
    double most = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, contrastRatio(image.pixelColor(x, y), ground));
    return most;
}

} // namespace testenv
