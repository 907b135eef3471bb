#include "ui/kit/shown_part.h"

#include "core/format/bidi_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

QString wholeCharactersWithin(const QString& text, qsizetype longest) {
    if (text.size() <= longest)
        return text;
    // The character after the bound (two units when a surrogate pair) tells
    // whether the bound falls inside a cluster; the finder never reads the rest.
    const QString head = text.left(longest + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(longest);
    qsizetype cut =
        graphemes.isAtBoundary() ? longest : std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    // The finder may leave a flag's two regional indicators apart: half a flag
    // would show as a lone letter. Indicators pair from the start of their run.
    const auto indicatorAt = [&head](qsizetype end) {
        if (end < 2 || !head.at(end - 2).isHighSurrogate() || !head.at(end - 1).isLowSurrogate())
            return false;
        const char32_t code = QChar::surrogateToUcs4(head.at(end - 2), head.at(end - 1));
        return code >= 0x1F1E6 && code <= 0x1F1FF;
    };
    qsizetype before = 0;
    while (indicatorAt(cut - 2 * before))
        ++before;
    if (before % 2 == 1 && cut + 2 <= head.size() && indicatorAt(cut + 2))
        cut -= 2;
    return head.left(cut);
}

QString shownPart(const QString& text, qsizetype longest) {
    return text.size() <= longest ? text : endedWithEllipsis(wholeCharactersWithin(text, longest));
}
