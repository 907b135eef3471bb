#include "features/pos/pin_pad.h"

#include "ui/kit/plain_text.h"
#include "ui/theme/app_theme.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kErase = u"⌫"_s;

// When the keys take taps again (ms since the epoch), shared by every pad.
qint64& lockedUntil() {
    static qint64 until = 0;
    return until;
}

} // namespace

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
    // Counts the wait down on screen and gives the keys back when it ends.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &PinPad::redraw);
    redraw();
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
        lockedUntil() = QDateTime::currentMSecsSinceEpoch() + qint64(firstWaitMs()) * (1 << steps);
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
    const qint64 left = lockedUntil() - QDateTime::currentMSecsSinceEpoch();
    const bool waiting = left > 0;
    m_waiting = waiting;
    m_waitLine->setVisible(waiting);
    if (waiting) {
        m_waitLine->setText(u"Trop d'essais : réessayez dans %1 s"_s.arg((left + 999) / 1000));
        // The next count, or the end of the wait when it comes sooner.
        m_tick.start(int(std::min<qint64>(left + 1, 500)));
    } else {
        m_tick.stop();
    }
    for (QPushButton* key : std::as_const(m_keys))
        key->setEnabled(!waiting);
}
