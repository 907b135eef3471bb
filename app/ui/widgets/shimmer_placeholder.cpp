/*
 * Paints a rounded block and, over it, a faint white gradient placed according to m_phase. An
 * endless animation takes m_phase from 0 to 1 and asks for a repaint at each step.
 */
#include "ui/widgets/shimmer_placeholder.h"

#include "ui/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ShimmerPlaceholder::ShimmerPlaceholder(int width, int height, int radius, QWidget* parent)
    : QWidget(parent), m_width(width), m_height(height), m_radius(radius),
      m_sweep(new QVariantAnimation(this)) {
    // With a positive width the block is held to its size hint; otherwise it expands, and the 100
    // in sizeHint() is just a preferred width.
    setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1500);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        update();
    });
}

bool ShimmerPlaceholder::isAnimating() const {
    return m_sweep->state() == QAbstractAnimation::Running;
}

QSize ShimmerPlaceholder::sizeHint() const {
    return {m_width > 0 ? m_width : 100, m_height};
}

void ShimmerPlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), m_radius, m_radius);
    p.fillPath(shape, AppColors::of(this).surface);
    // The highlight band travels from beyond the left edge to beyond the right one.
    const double band = width() * 0.6;
    // At a width of 200 the band is 120 and its centre runs from -120 to 320. The gradient spans
    // -180 to -60 at the start and 260 to 380 at the end, both out of sight, so the loop's restart
    // does not show.
    const double centre = -band + m_phase * (width() + 2 * band);
    QLinearGradient sweep(centre - band / 2, 0, centre + band / 2, 0);
    sweep.setColorAt(0, QColor(255, 255, 255, 0));
    sweep.setColorAt(0.5, QColor(255, 255, 255, 15));
    sweep.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(shape, sweep);
}

// The sweep only runs while the block can be seen.
void ShimmerPlaceholder::showEvent(QShowEvent*) {
    m_sweep->start();
}
void ShimmerPlaceholder::hideEvent(QHideEvent*) {
    m_sweep->stop();
}
