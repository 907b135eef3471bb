#include "features/pos/pin_pad.h"

#include "core/clock.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kErase = u"⌫"_s;

// When the keys take taps again (ms since the epoch), shared by every pad.
qint64& lockedUntil() {
    static qint64 until = 0;
    return until;
}

// The top row's keys 1 to 9 and 0 in the native scan codes: xkb keycodes are the
// Linux input codes (2 for "1" ... 11 for "0") plus 8; set-1 scan codes are those input codes.
int topRowScanCode(int digit, PinPad::ScanCodes codes) {
    const int inputCode = digit == 0 ? 11 : digit + 1;
    return codes == PinPad::ScanCodes::Xkb ? inputCode + 8 : inputCode;
}

// What an AZERTY layout types without Shift on the top row's key of each digit,
// French then Belgian where they differ.
const QString& azertyTopRow(int digit) {
    static const QString row[10] = {u"à"_s, u"&"_s,  u"é"_s, u"\""_s, u"'"_s,
                                    u"("_s, u"-§"_s, u"è"_s, u"_!"_s, u"ç"_s};
    return row[digit];
}

qint64 nowMs() {
    return app_clock::now().toMSecsSinceEpoch();
}

} // namespace

std::optional<QChar> PinPad::digitOf(const QKeyEvent& key, ScanCodes codes) {
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
        return QChar(u'0' + (key.key() - Qt::Key_0));
    const QString text = key.text();
    if (text.size() != 1 || key.modifiers().testFlag(Qt::KeypadModifier))
        return std::nullopt;
    // Caps Lock gives the row's letters as capitals (É for é); the signs have none.
    const QChar typed = text[0].toLower();
    for (int digit = 0; digit <= 9; ++digit)
        if (int(key.nativeScanCode()) == topRowScanCode(digit, codes))
            return azertyTopRow(digit).contains(typed) ? std::optional(QChar(u'0' + digit)) : std::nullopt;
    return std::nullopt;
}

bool PinPad::KeyPresses::pressed(const QKeyEvent& press) {
    const quint32 code = press.nativeScanCode();
    if (code == 0)
        return !press.isAutoRepeat();
    Key& key = m_keys[code];
    const bool repeat = press.isAutoRepeat() || key.down ||
                        (key.released && press.timestamp() - key.releasedAt <= kRepeatPairMs);
    key.down = true;
    return !repeat;
}

void PinPad::KeyPresses::released(const QKeyEvent& release) {
    // A release marked as a repeat comes paired with its press: the key stays down.
    if (release.nativeScanCode() == 0 || release.isAutoRepeat())
        return;
    Key& key = m_keys[release.nativeScanCode()];
    key.down = false;
    key.released = true;
    key.releasedAt = release.timestamp();
}

int& PinPad::firstWaitMs() {
    static int ms = 5000;
    return ms;
}

int& PinPad::missesInARow() {
    static int misses = 0;
    return misses;
}

void PinPad::reset() {
    missesInARow() = 0;
    lockedUntil() = 0;
}

PinPad::PinPad(Check check, const QString& errorText, QWidget* parent)
    : QFrame(parent), m_check(std::move(check)), m_error(plainLabel(errorText, this)),
      m_waitLine(plainLabel({}, this)) {
    setObjectName(u"pinPad"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* dots = new QHBoxLayout;
    dots->addStretch();
    for (int i = 0; i < 4; ++i) {
        QLabel* dot = plainLabel(u"○"_s, this);
        dot->setObjectName(u"pinDot"_s);
        dot->setProperty("textStyle", u"titleLarge"_s);
        dots->addWidget(dot);
        m_dots.append(dot);
    }
    dots->addStretch();
    column->addLayout(dots);
    m_error->setObjectName(u"pinErreur"_s);
    m_error->setProperty("fieldError", true);
    m_error->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_error);
    m_waitLine->setObjectName(u"pinAttente"_s);
    m_waitLine->setProperty("fieldError", true);
    m_waitLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_waitLine);
    auto* keys = new QGridLayout;
    keys->setSpacing(8);
    const QStringList labels{u"1"_s, u"2"_s, u"3"_s, u"4"_s,    u"5"_s, u"6"_s,
                             u"7"_s, u"8"_s, u"9"_s, QString(), u"0"_s, kErase};
    for (int i = 0; i < labels.size(); ++i) {
        if (labels[i].isEmpty())
            continue;
        auto* key = new QPushButton(labels[i], this);
        key->setObjectName(u"_PinKey"_s);
        key->setProperty("pinKey", labels[i] == kErase ? u"action"_s : u"digit"_s);
        key->setMinimumHeight(52);
        key->setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard where it was, so typing goes on after a click.
        key->setFocusPolicy(Qt::NoFocus);
        if (labels[i] == kErase) {
            key->setAccessibleName(u"Effacer"_s);
            connect(key, &QPushButton::clicked, this, &PinPad::backspace);
        } else {
            connect(key, &QPushButton::clicked, this, [this, d = labels[i]] { appendDigit(d); });
        }
        keys->addWidget(key, i / 3, i % 3);
        m_keys.append(key);
    }
    column->addLayout(keys);
    setFocusPolicy(Qt::StrongFocus);
    takeKeysOf(this);
    redraw();
}

void PinPad::takeKeysOf(QWidget* scope) {
    scope->installEventFilter(this);
}

bool PinPad::eventFilter(QObject* watched, QEvent* event) {
    // The keyboard gone elsewhere, a key's release goes there unseen: a later press of it is new.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate) {
        m_presses.forget();
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyRelease) {
        m_presses.released(*static_cast<QKeyEvent*>(event));
        return QFrame::eventFilter(watched, event);
    }
    // A key reaches the scope when no widget within took it (a text field keeps its digits).
    if (event->type() != QEvent::KeyPress || !isVisible() || !isEnabled())
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Told of every press, so that a repeat is known as one whatever key came before.
    const bool newPress = m_presses.pressed(*key);
    const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (held != Qt::NoModifier)
        return QFrame::eventFilter(watched, event);
    // A held key repeats: only its first press counts, or holding one digit would walk through
    // wrong PINs. Backspace may repeat, to clear.
    if (const std::optional<QChar> digit = digitOf(*key)) {
        if (newPress)
            appendDigit(QString(*digit));
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Backspace:
        backspace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (newPress)
            submit();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void PinPad::hideEvent(QHideEvent* event) {
    // A key released while the pad was hidden went unseen: shown again, it starts afresh.
    m_presses.forget();
    QFrame::hideEvent(event);
}

void PinPad::appendDigit(const QString& digit) {
    if (m_digits.size() >= 4 || m_waiting)
        return;
    m_digits += digit;
    m_wrong = false;
    redraw();
    if (m_digits.size() == 4)
        validate();
}

void PinPad::clear() {
    m_digits.clear();
    m_wrong = false;
    redraw();
}

void PinPad::backspace() {
    if (!m_digits.isEmpty())
        m_digits.chop(1);
    redraw();
}

void PinPad::submit() {
    if (!m_digits.isEmpty() && !m_waiting)
        validate();
}

void PinPad::validate() {
    const QString typed = std::exchange(m_digits, QString());
    if (m_check(typed)) {
        missesInARow() = 0;
        redraw();
        emit unlocked();
        return;
    }
    m_wrong = true;
    const int misses = ++missesInARow();
    if (misses >= kFreeTries) {
        // 1×, 2×, 4×... the first wait, at most 64×.
        const int steps = std::min(misses - kFreeTries, 6);
        lockedUntil() = nowMs() + qint64(firstWaitMs()) * (1 << steps);
    }
    redraw();
}

void PinPad::redraw() {
    for (int i = 0; i < m_dots.size(); ++i) {
        const bool typed = i < m_digits.size();
        m_dots[i]->setText(typed ? u"●"_s : u"○"_s);
        setStyleProperty(m_dots[i], "pinDot", typed ? u"on"_s : u"off"_s);
    }
    m_error->setVisible(m_wrong);
    const qint64 left = lockedUntil() - nowMs();
    const bool waiting = left > 0;
    m_waiting = waiting;
    m_waitLine->setVisible(waiting);
    if (waiting) {
        m_waitLine->setText(u"Trop d'essais : réessayez dans %1 s"_s.arg((left + 999) / 1000));
        // The next count, or the end of the wait when it comes sooner.
        app_clock::singleShot(std::chrono::milliseconds(std::min<qint64>(left + 1, 500)), this,
                              [this, tick = ++m_tick] {
                                  if (tick == m_tick)
                                      redraw();
                              });
    } else {
        ++m_tick;
    }
    for (QPushButton* key : std::as_const(m_keys))
        key->setEnabled(!waiting);
}
