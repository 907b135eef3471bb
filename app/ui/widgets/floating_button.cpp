/*
 * Keeps a button pinned to its parent's bottom right corner, outside any layout. place() does all
 * the positioning, and runs at construction, when the parent resizes or shows, and after a style
 * or font change.
 */
#include "ui/widgets/floating_button.h"

#include "ui/theme/app_fonts.h"

#include <QEvent>

FloatingButton::FloatingButton(char32_t icon, const QString& text, const QString& objectName, QWidget* parent,
                               Look look)
    : QPushButton(text, parent), m_margin(look.margin) {
    setObjectName(objectName);
    setProperty("fab", true);
    setIcon(materialQIcon(icon, Qt::white, look.iconPixels));
    setIconSize(look.iconSize);
    setCursor(Qt::PointingHandCursor);
    // The parent must not be null: it is used here and in place().
    parent->installEventFilter(this);
    place();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Queued, so measuring waits until the change has been handled; place() polishes the button,
    // which may itself change the font.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &FloatingButton::place, Qt::QueuedConnection);
}

void FloatingButton::place() {
    QWidget* host = parentWidget();
    // Measured with the application's look, also before the first show.
    ensurePolished();
    adjustSize();
    // In a host 400 wide, a button 120 wide with a margin of 16 lands at x = 264.
    move(host->width() - width() - m_margin, host->height() - height() - m_margin);
    raise();
}
