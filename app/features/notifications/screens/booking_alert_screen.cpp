/*
 * Builds and paints the full-screen alert for a booking request, in colours that ignore the theme.
 * BookingAlertScreen stacks an AlertPulse, the labels and two AlertButtons, then starts a
 * one-second countdown whose ticks rewrite the chip and finally stop the ringing. Both buttons go
 * through choose, which pops the page with the answer. The pulse runs on its own animation, apart
 * from the countdown, so it goes on after the ringing has ended. The chip's rounded background is
 * painted by the screen, not by the label, so the two depend on the same geometry.
 */
#include "features/notifications/screens/booking_alert_screen.h"

#include "core/clock.h"
#include "features/notifications/booking_alert.h"
#include "platform/local_notifications.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Fixed whatever the theme: the alert must look like an incoming call.
const QColor kBackground = QColor::fromRgba(0xFF0B0E17);
// This gold serves the rings, the filled button and the chip's text; the lighter and darker ones
// are the two ends of the disc's gradient.
const QColor kGold = QColor::fromRgba(0xFFE8B84A);
const QColor kGoldLight = QColor::fromRgba(0xFFF4D27A);
const QColor kGoldDark = QColor::fromRgba(0xFFC8962E);
const QColor kBodyText = QColor::fromRgba(0xFFB8BECC);
const QColor kLaterText = QColor::fromRgba(0xFF9AA1B2);

constexpr char32_t kBellRinging = 0xe7f7;
constexpr char32_t kEventAvailable = 0xe614;

QLabel* fixedLabel(const QString& text, const QColor& color, double pixelSize, int weight, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(int(std::round(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// --- AlertPulse -------------------------------------------------------------------

AlertPulse::AlertPulse(QWidget* parent) : QWidget(parent), m_pulse(new QVariantAnimation(this)) {
    setFixedSize(220, 220);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(900);
    // Loops without end; the animation is a child of the widget and stops with it.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toDouble();
        update();
    });
    m_pulse->start();
}

bool AlertPulse::isPulsing() const {
    return m_pulse->state() == QAbstractAnimation::Running;
}

void AlertPulse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    // The two rings run half a cycle apart. At m_value 0.25, m is 0.25 and 0.75, so the diameters
    // are 137.5 and 192.5 and the opacities 0.21 and 0.07. A ring has faded to nothing when it
    // reaches the widget's 220 pixels, which hides its jump back to 110.
    for (double phase : {0.0, 0.5}) {
        const double m = std::fmod(m_value + phase, 1.0);
        const double diameter = 110 + 110 * m;
        QColor ring = kGold;
        ring.setAlphaF(float((1 - m) * 0.28));
        p.setBrush(ring);
        p.drawEllipse(centre, diameter / 2, diameter / 2);
    }
    // Drawn after the rings, so it covers their middle and they seem to come out from behind it.
    const QRectF disc(centre.x() - 55, centre.y() - 55, 110, 110);
    QLinearGradient gradient(disc.topLeft(), disc.bottomRight());
    gradient.setColorAt(0, kGoldLight);
    gradient.setColorAt(1, kGoldDark);
    p.setBrush(gradient);
    p.drawEllipse(disc);
    p.setFont(materialIconFont(52));
    p.setPen(QColor(0, 0, 0, 222));
    p.drawText(disc, Qt::AlignCenter, materialIcon(kBellRinging));
}

// --- AlertButton ------------------------------------------------------------------

AlertButton::AlertButton(Kind kind, char32_t icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_icon(icon) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(kind == Kind::Filled ? 16 : 14);
    f.setWeight(kind == Kind::Filled ? QFont::ExtraBold : QFont::Normal);
    setFont(f);
}

// Relies on the font set in the constructor. The 80 extra pixels of a filled button hold the icon
// (22), its gap (10) and the 24 that paintEvent keeps free, with 24 to spare, so a label is not
// cut at this size.
QSize AlertButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return m_kind == Kind::Filled ? QSize(textWidth + 80, 56) : QSize(textWidth + 32, 44);
}

void AlertButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_kind == Kind::Filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? kGold.darker(110) : kGold);
        p.drawRoundedRect(area, 16, 16);
    }
    const QColor ink = m_kind == Kind::Filled ? QColor(Qt::black) : kLaterText;
    const QFontMetrics metrics(font());
    const int iconSize = m_icon ? 22 : 0;
    const int gap = m_icon ? 10 : 0;
    const QString label = metrics.elidedText(text(), Qt::ElideRight, width() - iconSize - gap - 24);
    const int total = iconSize + gap + metrics.horizontalAdvance(label);
    // Icon, gap and label are centred as one group, measured after the label was shortened to fit.
    qreal x = (width() - total) / 2.0;
    if (m_icon) {
        p.setFont(materialIconFont(iconSize));
        p.setPen(ink);
        p.drawText(QRectF(x, 0, iconSize, height()), Qt::AlignCenter, materialIcon(m_icon));
        x += iconSize + gap;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

// --- BookingAlertScreen -----------------------------------------------------------

BookingAlertScreen::BookingAlertScreen(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"BookingAlertScreen"_s);
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(0);
    // This stretch and the equal one below the chip share the spare height, which centres the
    // request and leaves the buttons at the bottom.
    column->addStretch(1);

    auto* pulse = new AlertPulse(this);
    pulse->setObjectName(u"alertPulse"_s);
    column->addWidget(pulse, 0, Qt::AlignHCenter);
    column->addSpacing(28);

    auto* titleLabel = fixedLabel(title, Qt::white, 24, 800, this);
    titleLabel->setObjectName(u"alertTitle"_s);
    column->addWidget(titleLabel);
    column->addSpacing(12);
    auto* textLabel = fixedLabel(text, kBodyText, 15.5, 400, this);
    textLabel->setObjectName(u"alertText"_s);
    column->addWidget(textLabel);
    column->addSpacing(20);

    m_chip = fixedLabel(chipTextFor(m_remaining), kGold, 12.5, 700, this);
    m_chip->setObjectName(u"alertChip"_s);
    // Undoes the wrapping set by fixedLabel: the chip is one line, as wide as its text plus the
    // margins below, which give the painted background its padding.
    m_chip->setWordWrap(false);
    m_chip->setContentsMargins(14, 7, 14, 7);
    column->addWidget(m_chip, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* answer =
        new AlertButton(AlertButton::Kind::Filled, kEventAvailable, u"Voir la demande et répondre"_s, this);
    answer->setObjectName(u"alertAnswer"_s);
    connect(answer, &QAbstractButton::clicked, this, [this] { choose(true); });
    column->addWidget(answer);
    column->addSpacing(8);
    auto* later = new AlertButton(AlertButton::Kind::Text, 0, u"Plus tard (couper la sonnerie)"_s, this);
    later->setObjectName(u"alertLater"_s);
    connect(later, &QAbstractButton::clicked, this, [this] { choose(false); });
    column->addWidget(later);

    try {
        platform::haptics().heavyImpact();
    } catch (...) {
        // No haptics on this device.
    }
    // Started last because tick writes to m_chip, which must exist by then.
    m_countdown = app_clock::clock().start(std::chrono::seconds(1), true, this, [this] { tick(); });
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the full
// type to delete it.
BookingAlertScreen::~BookingAlertScreen() = default;

// For example 12 adds " · sonnerie 12 s" to the sentence, while 0 or less leaves the sentence
// alone.
QString BookingAlertScreen::chipTextFor(int remaining) {
    const QString waiting = u"Le client attend votre réponse"_s;
    return remaining >= 1 ? waiting + u" · sonnerie "_s + QString::number(remaining) + u" s"_s : waiting;
}

QString BookingAlertScreen::chipText() const {
    return m_chip->text();
}

bool BookingAlertScreen::isCountingDown() const {
    return m_countdown && m_countdown->isActive();
}

// Counts down from 30: the 29th tick shows 1 s, the 30th drops the seconds from the chip and stops
// both the timer and the ringing. The timer is stopped rather than reset, as this code runs from
// its own callback.
void BookingAlertScreen::tick() {
    m_remaining -= 1;
    m_chip->setText(chipTextFor(m_remaining));
    if (m_remaining < 1) {
        m_countdown->stop();
        BookingAlert::stop();
    }
}

// Without a navigator nothing happens and the page stays open.
void BookingAlertScreen::choose(bool answer) {
    if (Navigator* navigator = navigatorKey())
        navigator->pop(answer);
}

void BookingAlertScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can get several show events in its life; the flag keeps the fade to the first one.
    if (m_faded)
        return;
    m_faded = true;
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(250);
    // Removing the effect also deletes it. Left in place, it would send each frame of the endless
    // pulse through an offscreen image of the page.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void BookingAlertScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setRenderHint(QPainter::Antialiasing);
    // The chip's rounded background: white at 10 %.
    const QRectF chip = QRectF(m_chip->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    p.drawRoundedRect(chip, 20, 20);
}
