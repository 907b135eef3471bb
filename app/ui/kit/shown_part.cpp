#include "ui/kit/shown_part.h"

#include <QTextBoundaryFinder>
#include <algorithm>

QString shownPart(const QString& text, qsizetype longest) {
    if (text.size() <= longest)
        return text;
    // The character after the bound (two units when a surrogate pair) tells
    // whether the bound falls inside a cluster; the finder never reads the rest.
    const QString head = text.left(longest + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(longest);
    const qsizetype cut =
        graphemes.isAtBoundary() ? longest : std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    return head.left(cut) + QChar(0x2026);
}
