#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QFont;

// Small drawings the dashboard's painted widgets share.
namespace dashboard_paint {

// An icon in a rounded square tinted with `color`.
void tintedIcon(QPainter& p, const QRectF& box, char32_t icon, int iconSize, const QColor& color,
                qreal radius);
// A pill holding `text` (in `ink` on `fill`); returns its box. The pill's
// left edge is at `x`, or its right edge when `alignRight`.
QRectF pill(QPainter& p, qreal x, qreal centreY, const QString& text, const QFont& font, const QColor& fill,
            const QColor& ink, bool alignRight = false);
// `text` cut with an ellipsis to `width`, on one line.
QString elided(const QString& text, const QFont& font, qreal width);

} // namespace dashboard_paint
