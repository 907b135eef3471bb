#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;

// A four-digit PIN keypad: dots for the digits typed, the error text after a
// miss, keys "1" to "9", "0" and "⌫" (each named "_PinKey", "⌫" last). The fourth digit runs the check at
// once. The keyboard types too: digits (top row and keypad), the AZERTY top row without Shift (with Caps
// Lock too), Backspace, and Enter to check fewer digits (takeKeysOf names the part of the screen whose keys
// the pad takes); a digit key held down types once. After five wrong PINs in a row the keys wait before the
// next try, longer after each further miss (the count is kept across pads, so closing a sheet does not start
// afresh), so that a PIN cannot be walked through. The waits run on the application's clock.
class PinPad : public QFrame {
    Q_OBJECT
public:
    // Whether a typed PIN is right.
    using Check = std::function<bool(const QString& pin)>;
    PinPad(Check check, const QString& errorText, QWidget* parent = nullptr);

    // The keys typed anywhere in `scope` (the pad's sheet) while the pad is shown go to the pad,
    // except those a text field there takes for itself.
    void takeKeysOf(QWidget* scope);

    // How the platform numbers the keys in a key event's native scan code: the xkb keycode (X11,
    // Wayland) or the PC's set-1 scan code (Windows). Both name the key's place, whatever the layout.
    enum class ScanCodes { Xkb, Windows };
    static constexpr ScanCodes kScanCodes =
#ifdef Q_OS_WIN
        ScanCodes::Windows;
#else
        ScanCodes::Xkb;
#endif
    // The digit a key types on the pad: a digit (top row with Shift on AZERTY, keypad), or the
    // character an AZERTY layout (French, Belgian) types without Shift on a top-row key, or its
    // capital under Caps Lock (É, È, Ç, À), only when the scan code says the key is that top-row key. The
    // same character from another key (the keypad's "-", QWERTY's Shift+7 "&", its apostrophe key) types
    // nothing.
    static std::optional<QChar> digitOf(const QKeyEvent& key, ScanCodes codes = kScanCodes);

    void appendDigit(const QString& digit);
    void backspace();
    // Checks the digits typed so far (Enter); nothing while none is typed or the keys wait.
    void submit();
    // No digit typed and no error shown (another server chosen).
    void clear();

    QString digits() const {
        return m_digits;
    }
    bool wrongPin() const {
        return m_wrong;
    }
    // The keys wait (they take taps again when the wait's timer has fired).
    bool throttled() const {
        return m_waiting;
    }

    static constexpr int kFreeTries = 5;
    static int& firstWaitMs();
    static int& missesInARow();
    // Back to a new process's state (tests).
    static void reset();

    // Tells each physical press of a key from the repeats of the key held down, however the
    // platform hands them over: marked as repeats; presses with no release between them (a
    // detectable auto-repeat not marked); or a release and a press of the same key within
    // kRepeatPairMs of each other (X's plain auto-repeat, not paired as such by a busy
    // application). Keys are told apart by their native scan code; a key without one (a synthetic
    // event) is told only by its mark.
    class KeyPresses {
    public:
        static constexpr quint64 kRepeatPairMs = 10;
        // Whether this press is a new press of its key; to be told every press, in order.
        bool pressed(const QKeyEvent& press);
        // To be told every release, in order.
        void released(const QKeyEvent& release);
        void forget() { m_keys.clear(); }

    private:
        struct Key {
            bool down = false;
            bool released = false;
            quint64 releasedAt = 0; // the release's event time (ms, the platform's clock)
        };
        QHash<quint32, Key> m_keys;
    };

signals:
    void unlocked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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
    KeyPresses m_presses;
};
