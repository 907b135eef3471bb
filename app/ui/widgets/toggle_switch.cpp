/*
 * Draws the switch from the checked, enabled and focus states that QAbstractButton keeps. The
 * constructor must make it checkable, or a click would not flip isChecked() and the thumb would
 * stay left.
 */
#include "ui/widgets/toggle_switch.h"

#include "ui/theme/app_colors.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? c.*m_onColor : c.border;
    p.setPen(hasFocus() ? QPen(c.gold.lighter(130), 1.5) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const double d = track.height() - 4;
    // The thumb keeps 2 pixels inside the track: at the 44 by 26 size hint the track is 40 by 20,
    // the thumb 16 across, and x is 4 when off, 24 when on.
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : c.textMuted);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}
