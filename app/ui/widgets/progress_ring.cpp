/*
 * Draws a three-quarter arc whose start angle is advanced by a timer; the show and hide events
 * start and stop that timer.
 */
#include "ui/widgets/progress_ring.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QTimer>

ProgressRing::ProgressRing(int diameter, double strokeWidth, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth), m_color(color),
      m_timer(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 6 degrees every 16 ms makes 60 steps, about 0.96 s a turn.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color.isValid() ? m_color : AppColors::of(this).gold, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double inset = m_stroke / 2;
    // drawArc counts in sixteenths of a degree, counter-clockwise when positive, so the negated
    // start turns the ring clockwise.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent*) {
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent*) {
    m_timer->stop();
}
