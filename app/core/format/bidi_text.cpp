#include "core/format/bidi_text.h"

#include <optional>

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kLeftToRightMark(0x200E);
constexpr QChar kRightToLeftMark(0x200F);

bool opensIsolate(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; // LRI, RLI, FSI
}

// The direction of the last strong letter of `text` that stands at its end's
// own level: the content of an isolate closed before the end is one neutral
// unit, and an isolate left open holds the end.
std::optional<QChar::Direction> directionAtEnd(const QString& text) {
    int closed = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == kPopDirectionalIsolate) {
            ++closed;
            continue;
        }
        if (opensIsolate(c)) {
            if (closed == 0)
                return std::nullopt; // the start of the open isolate: nothing strong inside
            --closed;
            continue;
        }
        if (closed > 0)
            continue;
        char32_t code = c.unicode();
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            code = QChar::surrogateToUcs4(text.at(--i), c);
        switch (QChar::direction(code)) {
        case QChar::DirL:
            return QChar::DirL;
        case QChar::DirR:
        case QChar::DirAL:
            return QChar::DirR;
        default:
            break;
        }
    }
    return std::nullopt;
}

bool holdsRightToLeft(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        const QChar::Direction d = QChar::direction(code);
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

} // namespace

QString isolated(const QString& text) {
    if (text.isEmpty())
        return text;
    return kFirstStrongIsolate + text + kPopDirectionalIsolate;
}

QString endedWithEllipsis(const QString& kept) {
    // A neutral "…" takes the direction of the text around it: at the end of a
    // right-to-left run in a left-to-right line it would stand at the line's
    // end, away from the cut. A mark of the cut letter's direction after it
    // ties it to that letter. Text wholly left to right needs none.
    const std::optional<QChar::Direction> direction = directionAtEnd(kept);
    if (direction == QChar::DirR)
        return kept + kEllipsis + kRightToLeftMark;
    if (direction == QChar::DirL && holdsRightToLeft(kept))
        return kept + kEllipsis + kLeftToRightMark;
    return kept + kEllipsis;
}
