#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;

// A four-digit PIN keypad: dots for the digits typed, the error text after a
// miss, keys "1" to "9", "0" and "⌫" (each named "_PinKey", "⌫" last). The fourth digit runs the check at
// once. After five wrong PINs in a row the keys wait before the next try, longer after each further miss (the
// count is kept across pads, so closing a sheet does not start afresh), so that a PIN cannot be walked
// through.
class PinPad : public QFrame {
    Q_OBJECT
public:
    // Whether a typed PIN is right.
    using Check = std::function<bool(const QString& pin)>;
    PinPad(Check check, const QString& errorText, QWidget* parent = nullptr);

    void appendDigit(const QString& digit);
    void backspace();
    // No digit typed and no error shown (another server chosen).
    void clear();

    QString digits() const { return m_digits; }
    bool wrongPin() const { return m_wrong; }
    // The keys wait (they take taps again when the wait's timer has fired).
    bool throttled() const { return m_waiting; }

    static constexpr int kFreeTries = 5;
    static int& firstWaitMs();
    static int& missesInARow();
    // Back to a new process's state (tests).
    static void reset();

signals:
    void unlocked();

private:
    void validate();
    void redraw();

    Check m_check;
    QString m_digits;
    bool m_wrong = false;
    bool m_waiting = false;
    QList<QLabel*> m_dots;
    QList<QPushButton*> m_keys;
    QLabel* m_error;
    QLabel* m_waitLine;
    QTimer m_tick;
};
