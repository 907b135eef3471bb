/*
 * Draws the tinted icons and pills of the dashboard's painted widgets and shortens their texts,
 * restoring the painter after each drawing so that callers keep their own pen, brush and font.
 */
#include "features/dashboard/screens/dashboard_paint.h"

#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace dashboard_paint {

void tintedIcon(QPainter& p, const QRectF& box, char32_t icon, int iconSize, const QColor& color,
                qreal radius) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color, 0.14));
    p.drawRoundedRect(box, radius, radius);
    p.setFont(materialIconFont(iconSize));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, materialIcon(icon));
    p.restore();
}

QRectF pill(QPainter& p, qreal x, qreal centreY, const QString& text, const QFont& font, const QColor& fill,
            const QColor& ink, bool alignRight) {
    const QFontMetricsF metrics(font);
    // The width is at least the height, so a single digit gives a circle: with metrics 15 high the
    // pill is 19 high, and a text 7 wide makes it 21 wide, one 3 wide 19.
    const qreal height = metrics.height() + 4;
    const QString shown = shownPart(text);
    const qreal width = std::max(height, metrics.horizontalAdvance(shown) + 14);
    const QRectF box(alignRight ? x - width : x, centreY - height / 2, width, height);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, height / 2, height / 2);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, shown);
    p.restore();
    return box;
}

QString elided(const QString& text, const QFont& font, qreal width) {
    QString line = shownPart(text);
    // Line breaks become spaces before measuring, so the result stays on one line; a negative
    // width from a very narrow widget counts as 0.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(font).elidedText(line, Qt::ElideRight, std::max<qreal>(width, 0));
}

} // namespace dashboard_paint
