#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

// A four-digit PIN keypad: dots for the digits typed, the error text after a
// miss, keys "1" to "9", "0" and "⌫" (each named "_PinKey", "⌫" last). The fourth digit runs the check at
// once. The keyboard types too: digits (top row and keypad), Backspace, and Enter to check fewer digits
// (takeKeysOf names the part of the screen whose keys the pad takes). After five wrong PINs in a row the keys
// wait before the next try, longer after each further miss (the count is kept across pads, so closing a sheet
// does not start afresh), so that a PIN cannot be walked through. The waits run on the application's clock.
class PinPad : public QFrame {
    Q_OBJECT
public:
    // Whether a typed PIN is right.
    using Check = std::function<bool(const QString& pin)>;
    PinPad(Check check, const QString& errorText, QWidget* parent = nullptr);

    // The keys typed anywhere in `scope` (the pad's sheet) while the pad is shown go to the pad,
    // except those a text field there takes for itself.
    void takeKeysOf(QWidget* scope);

    void appendDigit(const QString& digit);
    void backspace();
    // Checks the digits typed so far (Enter); nothing while none is typed or the keys wait.
    void submit();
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    int m_tick = 0; // the count of the latest tick started; an older one does nothing
};
