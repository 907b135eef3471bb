#pragma once

#include <QPainterPath>
#include <QtGlobal>

class QPainter;
class QRectF;

// One element of a text's outline, as QPainterPath stores it.
struct OutlineElement {
    quint8 type; // QPainterPath::ElementType
    float x;
    float y;
};

// A line of text turned into glyph outlines when the program is built (see
// tools/text_outlines), with the metrics of its font at `size` pixels. Drawing
// it needs no font at all: the first screen paints its texts this way while
// the system's fonts are still unread.
struct TextOutline {
    const OutlineElement* elements;
    int count;
    qreal size;
    qreal advance;
    qreal ascent;
    qreal descent;

    // Height of the text's line (ascent plus descent) at `pixelSize`.
    qreal height(qreal pixelSize) const { return (ascent + descent) * pixelSize / size; }
    // The outline at `pixelSize`, pen origin at (0, 0) on the baseline.
    QPainterPath path(qreal pixelSize) const;
};

// Draws `text` at `pixelSize` centred in `box` as a label would: centred on its
// advance across, its line height centred down.
void drawTextOutline(QPainter& painter, const QRectF& box, const TextOutline& text, qreal pixelSize);

// Pixels of `points` on a device of `logicalDpi`, as a font would size them.
inline qreal pointsToPixels(qreal points, qreal logicalDpi) {
    return points * logicalDpi / 72.0;
}
