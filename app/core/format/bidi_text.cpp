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

QString balancedDirections(const QString& text) {
    constexpr char16_t kPdf = 0x202C;
    // Deeper nesting than a bidi algorithm keeps (125 levels) would have its
    // openers ignored by the reader while their closers still count: past
    // this depth openers and their closers are dropped instead.
    constexpr qsizetype kDeepest = 60;
    enum class Open { Embedding, Isolate, DroppedEmbedding, DroppedIsolate };
    QList<Open> open;
    // How many of `open` are isolates: a PDI with none open is stray at once,
    // without a search back through the embeddings.
    qsizetype isolatesOpen = 0;
    QString out;
    out.reserve(text.size() + 4);
    const auto closeAll = [&] {
        isolatesOpen = 0;
        while (!open.isEmpty()) {
            const Open o = open.takeLast();
            if (o == Open::Isolate)
                out += kPopDirectionalIsolate;
            else if (o == Open::Embedding)
                out += QChar(kPdf);
        }
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool embedding = u >= 0x202A && u <= 0x202E && u != kPdf;
        if (embedding || opensIsolate(c)) {
            const bool kept = open.size() < kDeepest;
            open.append(embedding ? (kept ? Open::Embedding : Open::DroppedEmbedding)
                                  : (kept ? Open::Isolate : Open::DroppedIsolate));
            if (!embedding)
                ++isolatesOpen;
            if (kept)
                out += c;
        } else if (u == kPdf) {
            // A PDF never closes an isolate, nor an embedding opened before one.
            if (!open.isEmpty() &&
                (open.last() == Open::Embedding || open.last() == Open::DroppedEmbedding)) {
                if (open.takeLast() == Open::Embedding)
                    out += c;
            }
        } else if (c == kPopDirectionalIsolate) {
            // A PDI closes the last isolate opened and every embedding opened
            // inside it; one with no isolate of the text open is stray: it
            // would close the isolate around the text.
            // Each opener is popped once at most: linear over the text.
            if (isolatesOpen == 0)
                continue;
            while (open.last() != Open::Isolate && open.last() != Open::DroppedIsolate)
                open.removeLast();
            if (open.takeLast() == Open::Isolate)
                out += c;
            --isolatesOpen;
        } else if (c.direction() == QChar::DirB) {
            // A paragraph's end closes everything open, as a reader does.
            closeAll();
            out += c;
        } else {
            out += c;
        }
    }
    closeAll();
    return out;
}

QString isolated(const QString& text) {
    if (text.isEmpty())
        return text;
    const QString balanced = balancedDirections(text);
    // Each paragraph is read on its own: an isolate opened in one ends with
    // it, so a second paragraph of the text would stand bare among the words
    // that follow.
    QString out;
    out.reserve(balanced.size() + 4);
    qsizetype from = 0;
    for (qsizetype i = 0; i <= balanced.size(); ++i) {
        if (i < balanced.size() && balanced.at(i).direction() != QChar::DirB)
            continue;
        if (i > from) {
            out += kFirstStrongIsolate;
            out += QStringView(balanced).mid(from, i - from);
            out += kPopDirectionalIsolate;
        }
        if (i < balanced.size())
            out += balanced.at(i);
        from = i + 1;
    }
    return out;
}

QString endedWithEllipsis(const QString& kept) {
    // A neutral "…" takes the direction of the text around it: at the end of a
    // right-to-left run in a left-to-right line it would stand at the line's
    // end, away from the cut. A mark of the cut letter's direction after it
    // ties it to that letter. Text wholly left to right needs none.
    const std::optional<QChar::Direction> direction = directionAtEnd(kept);
    QString ended = kept + kEllipsis;
    if (direction == QChar::DirR)
        ended += kRightToLeftMark;
    else if (direction == QChar::DirL && holdsRightToLeft(kept))
        ended += kLeftToRightMark;
    // What the cut left open (an isolate whose end was cut off) is closed
    // after the ellipsis: words put after the cut text stand outside it. The
    // kept text stays as it was, so that a caller may take the end alone.
    const QString balanced = balancedDirections(ended);
    return ended + QStringView(balanced).mid(balanced.lastIndexOf(ended.back()) + 1);
}

QString initialOf(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        if (QChar::isLetterOrNumber(c))
            return QString::fromUcs4(&c, 1).toUpper();
    }
    return QStringLiteral("?");
}

QString isolatedEach(const QStringList& texts, const QString& separator) {
    QStringList out;
    out.reserve(texts.size());
    for (const QString& text : texts)
        out << isolated(text);
    return out.join(separator);
}
