#include "platform/scanner/keyboard_wedge.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <utility>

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
    drop();
    qApp->installEventFilter(this);
    m_focus = connect(qApp, &QApplication::focusChanged, this, [this] { drop(); });
}

void KeyboardWedge::stop() {
    if (!m_running)
        return;
    m_running = false;
    drop();
    disconnect(m_focus);
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyboardWedge::eventFilter(QObject* watched, QEvent* event) {
    // A key taken here goes no further, so it is counted once.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || typingInAField())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keys' own times: keys queued behind a busy moment keep the pace they were typed at.
    const quint64 at = key->timestamp();
    if (at - m_lastKeyAt > kPauseMs)
        drop();
    m_lastKeyAt = at;
    if (key->key() == Qt::Key_Escape) {
        drop();
        return QObject::eventFilter(watched, event);
    }
    // A scanner ends its code with Return, the keypad's Enter or a line feed
    // (Ctrl+J, or a tool's "\n"), which a key event carries as its text.
    const bool ends = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                      key->text() == QLatin1String("\n") || key->text() == QLatin1String("\r");
    if (ends) {
        const QString text = std::exchange(m_buffer, QString());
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
