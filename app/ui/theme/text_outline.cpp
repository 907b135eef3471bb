/*
 * Rebuilds a stored line of glyph outlines as a painter path at a requested pixel size and fills
 * it centred in a box, scaling coordinates and metrics by the same ratio.
 */
#include "ui/theme/text_outline.h"

#include <QPainter>
#include <QRectF>

QPainterPath TextOutline::path(qreal pixelSize) const {
    const qreal k = pixelSize / size;
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (int i = 0; i < count; ++i) {
        const OutlineElement& e = elements[i];
        const QPointF point(e.x * k, e.y * k);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out.moveTo(point);
            break;
        case QPainterPath::LineToElement:
            out.lineTo(point);
            break;
        case QPainterPath::CurveToElement:
            // A curve is stored as its first control point and two data elements.
            if (i + 2 < count) {
                out.cubicTo(point, QPointF(elements[i + 1].x * k, elements[i + 1].y * k),
                            QPointF(elements[i + 2].x * k, elements[i + 2].y * k));
                // Steps over the two data elements just used; with the loop's ++i, a curve at
                // index 4 is followed by index 7.
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    return out;
}

void drawTextOutline(QPainter& painter, const QRectF& box, const TextOutline& text, qreal pixelSize) {
    const qreal k = pixelSize / text.size;
    // The pen origin on the baseline: for a box 40 high at top 0, line height 20 and scaled ascent
    // 15, y is 10 + 15 = 25.
    const QPointF origin(box.center().x() - text.advance * k / 2,
                         box.top() + (box.height() - text.height(pixelSize)) / 2 + text.ascent * k);
    painter.save();
    painter.translate(origin);
    painter.fillPath(text.path(pixelSize), painter.pen().brush());
    painter.restore();
}
