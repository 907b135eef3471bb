#pragma once

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QRectF>
#include <QString>
#include <QTextLayout>

namespace testenv {

// Where the "…" of `line` stands once the line is drawn left to right, as a
// label or a row draws it: the middle of the ellipsis as a share of the line's
// width (0 at the left end, 1 at the right end), or -1 without one. A text cut
// at its end has it near 1; an Arabic text, whose end is on the left, near 0.
inline qreal ellipsisPlace(const QString& line, const QFont& font = QApplication::font()) {
    const qsizetype at = line.lastIndexOf(QChar(0x2026));
    if (at < 0)
        return -1;
    QTextLayout layout(line, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine drawn = layout.createLine();
    layout.endLayout();
    // The ellipsis's own glyph: a cursor position beside it may sit at the
    // other end of its run.
    QRectF box;
    for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(at), 1))
        box |= run.boundingRect();
    if (box.isNull())
        return -1;
    return (box.center().x() - drawn.x()) / drawn.naturalTextWidth();
}

} // namespace testenv
