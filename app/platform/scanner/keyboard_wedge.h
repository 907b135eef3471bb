#pragma once

#include <QObject>
#include <QString>

// A hand-held USB scanner types the code and Enter (Return, the keypad's
// Enter or a line feed, as the scanner is set up) like a keyboard, a whole
// code within a few milliseconds. While started, the keys typed in the
// application outside a text field are gathered into a run: a pause between
// two keys (by the keys' own times), a change of focus or Escape starts a new
// run, and only a run so ended is handed on as one code. Keys a person
// typed a moment earlier are thus never glued in front of a scanned code.
class KeyboardWedge : public QObject {
    Q_OBJECT
public:
    // A longer gap between two keys is a person's typing, not a scanner's.
    static constexpr quint64 kPauseMs = 100;

    using QObject::QObject;
    ~KeyboardWedge() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void code(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drop() { m_buffer.clear(); }

    bool m_running = false;
    QString m_buffer;
    quint64 m_lastKeyAt = 0;
    QMetaObject::Connection m_focus;
};
