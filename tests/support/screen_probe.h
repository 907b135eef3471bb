#pragma once

#include "support/test_wait.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QTest>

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

} // namespace testenv
