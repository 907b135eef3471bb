#pragma once

#include <QObject>
#include <QString>

// A hand-held USB scanner types the code and Enter like a keyboard. While
// started, the keys typed in the application outside a text field are
// gathered and each Enter hands the gathered text on as one code.
class KeyboardWedge : public QObject {
    Q_OBJECT
public:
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
    bool m_running = false;
    QString m_buffer;
};
