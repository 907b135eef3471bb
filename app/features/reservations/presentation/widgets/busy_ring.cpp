/*
 * Draws an arc of 270 degrees that turns once every 900 ms for as long as the widget is shown:
 * each animation step stores the angle and asks for a repaint.
 */
#include "features/reservations/presentation/widgets/busy_ring.h"

#include "core/theme/app_colors.h"

#include <QPainter>
#include <QVariantAnimation>

BusyRing::BusyRing(int size, QWidget* parent)
    : QWidget(parent), m_size(size), m_turn(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void BusyRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A ninth of the size, but at least 2: 36 gives 4, 12 gives 2.
    const double stroke = std::max(2.0, m_size / 9.0);
    QPen pen(AppColors::of(this).gold, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // drawArc() counts in sixteenths of a degree, counter-clockwise; the minus makes the ring turn
    // clockwise.
    p.drawArc(box, static_cast<int>(-m_angle * 16), 270 * 16);
}

// It only turns while it can be seen.
void BusyRing::showEvent(QShowEvent*) {
    m_turn->start();
}
void BusyRing::hideEvent(QHideEvent*) {
    m_turn->stop();
}
