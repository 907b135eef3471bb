#include "platform/scanner/keyboard_wedge.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Keys meant for a text field stay there.
bool typingInAField() {
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
}

} // namespace

KeyboardWedge::~KeyboardWedge() {
    stop();
}

void KeyboardWedge::start() {
    if (m_running || !qApp)
        return;
    m_running = true;
    m_buffer.clear();
    qApp->installEventFilter(this);
}

void KeyboardWedge::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_buffer.clear();
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyboardWedge::eventFilter(QObject* watched, QEvent* event) {
    // A key taken here goes no further, so it is counted once.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || typingInAField())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString text = m_buffer;
        m_buffer.clear();
        if (!text.isEmpty()) {
            emit code(text);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        m_buffer += typed;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
