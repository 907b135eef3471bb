/*
 * Measures, splits and paints the blocks a document is made of, turning sizes given in points into
 * units of the device. A parent asks a block its height for a width, paints it in a rectangle of
 * that width, or splits it into a head for the room left and a tail for the next page. Text splits
 * between lines and Table between rows, while Column, Box and Row pass the split on to their
 * children. A split builds new blocks and leaves the old one as it was, because blocks are shared.
 * A null head means that nothing was placed, a null tail that nothing is left.
 */
#include "ui/documents/document_blocks.h"

#include "core/format/bidi_text.h"
#include "ui/kit/shown_part.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace doc {

namespace {

// How many device units one unit of QFont's absolute letter spacing gives on
// a device: Qt scales the spacing from the screen's resolution to the
// device's, so it is measured once per resolution.
qreal letterSpacingScale(QPaintDevice* device) {
    static QHash<int, qreal> scales;
    const int dpi = device ? device->logicalDpiY() : 0;
    const auto found = scales.constFind(dpi);
    if (found != scales.cend())
        return *found;
    const QFont plain = document_fonts::font(DocFace::NotoRegular, 10);
    QFont spaced = plain;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 100);
    const QString probe = QStringLiteral("AAAA");
    // The spacing of 100 is added to each of the 4 letters: if the text grows by 3200 units, one
    // unit of spacing gives 3200 / 400 = 8. When no growth is measured, 1 leaves the spacing as it
    // is and avoids a division by zero later.
    const qreal extra = QFontMetricsF(spaced, device).horizontalAdvance(probe) -
                        QFontMetricsF(plain, device).horizontalAdvance(probe);
    const qreal scale = extra > 0 ? extra / (100 * probe.size()) : 1;
    scales.insert(dpi, scale);
    return scale;
}

// The ascent and descent of a line set in `font` alone on `device`, as the
// layout gives them.
std::pair<qreal, qreal> lineExtent(const QFont& font, QPaintDevice* device) {
    static QHash<QString, std::pair<qreal, qreal>> extents;
    // The extent depends on the resolution as well as the font, so both are in the key.
    const QString key = font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiY() : 0);
    auto found = extents.constFind(key);
    if (found == extents.cend()) {
        QTextLayout probe(QStringLiteral("A"), font, device);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        // The line needs a width before its extent is read; this one is far wider than the single
        // letter.
        line.setLineWidth(1e6);
        probe.endLayout();
        found = extents.insert(key, {line.ascent(), line.descent()});
    }
    return *found;
}

// There is one shared instance because Row::split() recognises a missing part by comparing
// pointers with it. A new Spacer of height 0 would look the same on paper but fail that test.
const BlockPtr& emptyBlock() {
    static const BlockPtr empty = std::make_shared<Spacer>(0);
    return empty;
}

} // namespace

// One point is 1/72 inch, so k is about 8.33 at 600 dpi. Without a device, one unit is one point.
Ctx::Ctx(QPaintDevice* device) : device(device), k(device ? device->logicalDpiY() / 72.0 : 1.0) {}

QFont TextStyle::spaced(QFont font, const Ctx& ctx) const {
    // Qt will multiply the spacing by the measured scale, so it is divided out beforehand. For 1.2
    // points at 600 dpi, 10 units are wanted; with a scale of 8 the font is given 1.25.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, ctx.px(letterSpacing) / letterSpacingScale(ctx.device));
    return font;
}

QFont TextStyle::font(const Ctx& ctx) const {
    return spaced(document_fonts::font(face, size), ctx);
}

QFont TextStyle::fallbackFont(const Ctx& ctx) const {
    return spaced(document_fonts::fallbackFont(face, size), ctx);
}

// --- Block ------------------------------------------------------------------

qreal Block::naturalWidth(const Ctx&) const {
    // A block that does not override this gets no width at all as a natural item of a row.
    return 0;
}

// By default a block cannot be cut: it moves on whole, or is placed whole even when too tall if it
// must be placed. As shared_from_this() is used, the block has to be owned by a shared pointer.
Block::Split Block::split(const Ctx&, qreal, qreal, bool mustPlace) const {
    if (mustPlace)
        return {shared_from_this(), nullptr};
    return {nullptr, shared_from_this()};
}

// --- Text -------------------------------------------------------------------

struct Text::Lines {
    // Held by pointer because a QTextLayout cannot be copied, while Lines is returned by value.
    std::unique_ptr<QTextLayout> layout;
    // Measured from the top of the text and growing from line to line, which lets split() stop at
    // the first one past the room left.
    QList<qreal> bottoms; // bottom of each line
    qreal height = 0;
    bool fallback = false; // some characters come from fallback faces
};

namespace {

// A colour glyph run (emoji) drawn as pictures, each in its glyph's box.
void drawColourRun(QPainter& painter, const QGlyphRun& run, const QPointF& origin) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The three lists are read side by side, so the shortest one ends the loop.
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size() && i < advances.size(); ++i) {
        const QImage picture = document_fonts::colourGlyph(font, glyphs[i]);
        if (picture.isNull())
            continue;
        const QPointF at = origin + positions[i];
        // The glyph's position is on the baseline, so its box starts one ascent above it and is as
        // wide as its advance.
        painter.drawImage(
            QRectF(at.x(), at.y() - font.ascent(), advances[i].x(), font.ascent() + font.descent()), picture);
    }
    painter.restore();
}

} // namespace

// Worked out once and kept, as it depends on the faces and the text and not on the device or
// width. There is one entry for each span, in the same order, even if nothing is missing: layout()
// reads it by the span's index.
const QList<QList<document_fonts::Stretch>>& Text::missing() const {
    if (!m_missing) {
        QList<QList<document_fonts::Stretch>> stretches;
        for (const Span& span : m_spans)
            stretches.append(document_fonts::missing(span.style.face, span.text));
        m_missing = std::move(stretches);
    }
    return *m_missing;
}

Text::Text(QList<Span> spans, Qt::Alignment align) : m_spans(std::move(spans)), m_align(align) {
    // At least one span is kept, since layout() and paint() take the font, spacing and pen from
    // the first.
    if (m_spans.isEmpty())
        m_spans.append(Span{});
    // A field of millions of characters (a broken import) would be laid out
    // whole, page after page, for minutes: a paragraph prints at most
    // kLongestParagraph characters, cut between two characters, ending in "…".
    qsizetype left = kLongestParagraph;
    // The limit counts over all spans together. Were it 100, spans of 60 and 70 characters would
    // keep the first whole and cut the second to the 40 left; spans after the cut one are dropped.
    for (qsizetype i = 0; i < m_spans.size(); ++i) {
        Span& span = m_spans[i];
        if (span.text.size() > left) {
            span.text = shownPart(span.text, left);
            m_spans.resize(i + 1);
            break;
        }
        left -= span.text.size();
    }
    // Text typed with separate accents ("e" + U+0301) is drawn composed: a
    // PDF face places a lone combining mark beside its letter, not over it.
    for (Span& span : m_spans)
        span.text = span.text.normalized(QString::NormalizationForm_C);
}

QString Text::plainText() const {
    QString all;
    for (const Span& span : m_spans)
        all += span.text;
    return all;
}

// Sets all spans as one paragraph and places its lines from top to bottom, stopping at the line
// limit. A negative width means no wrapping, which is how naturalWidth() measures. Nothing is kept
// between calls, so height(), paint() and split() each lay out again and reach the same lines for
// the same width.
Text::Lines Text::layout(const Ctx& ctx, qreal width) const {
    QString all = plainText();
    // One character replaces one character, so offsets into the spans stay true for the layout's
    // text.
    all.replace(QLatin1Char('\n'), QChar::LineSeparator);
    Lines lines;
    lines.layout = std::make_unique<QTextLayout>(all, m_spans.first().style.font(ctx), ctx.device);
    const QList<QList<document_fonts::Stretch>>& missing = this->missing();
    lines.fallback =
        std::any_of(missing.cbegin(), missing.cend(), [](const auto& m) { return !m.isEmpty(); });
    // A single run is set in the layout's own font and the painter's pen:
    // formats would only be resolved again for every layout.
    if (m_spans.size() > 1 || lines.fallback) {
        QList<QTextLayout::FormatRange> formats;
        int start = 0;
        for (qsizetype s = 0; s < m_spans.size(); ++s) {
            const Span& span = m_spans[s];
            QTextCharFormat own;
            own.setFont(span.style.font(ctx), QTextCharFormat::FontPropertiesAll);
            own.setForeground(span.style.color);
            const auto add = [&](const QTextCharFormat& format, qsizetype from, qsizetype to) {
                if (to > from)
                    formats.append({start + static_cast<int>(from), static_cast<int>(to - from), format});
            };
            // Only what the face lacks is set in the fallback faces: the rest
            // is drawn exactly as a text the face draws whole.
            qsizetype at = 0;
            if (!missing[s].isEmpty()) {
                QTextCharFormat fallback = own;
                fallback.setFont(span.style.fallbackFont(ctx), QTextCharFormat::FontPropertiesAll);
                // Offsets are counted within the span and shifted by `start`. A span of 12
                // characters that begins at 10 and lacks characters 4 to 7 gives three formats:
                // own from 10 for 4, fallback from 14 for 3, own from 17 for 5.
                for (const document_fonts::Stretch& stretch : missing[s]) {
                    add(own, at, stretch.start);
                    add(fallback, stretch.start, stretch.end);
                    at = stretch.end;
                }
            }
            add(own, at, span.text.size());
            start += static_cast<int>(span.text.size());
        }
        lines.layout->setFormats(formats);
    }
    QTextOption option(m_align);
    // A word longer than the line is broken inside rather than left to run past the edge.
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The documents are French: a name that opens with Arabic runs right to
    // left inside a paragraph that keeps the document's direction and alignment.
    if (lines.fallback)
        option.setTextDirection(Qt::LeftToRight);
    lines.layout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), which would otherwise throw them away and need
    // them shaped again for drawing.
    lines.layout->setCacheEnabled(true);

    // The first span's line spacing holds for the whole paragraph; it goes between lines, not
    // above the first.
    const qreal spacing = ctx.px(m_spans.first().style.lineSpacing);
    // With fallback faces, a line keeps the height the document's faces give
    // it (a fallback face may be taller): the text takes the room it would
    // take in a name the face draws whole.
    struct Extent {
        int start;
        int end;
        qreal ascent;
        qreal descent;
    };
    QList<Extent> extents;
    // Without wrapping only the width of the text is wanted, so the heights of the lines are left
    // as the layout gives them.
    if (lines.fallback && width >= 0) {
        int start = 0;
        for (const Span& span : m_spans) {
            const auto [ascent, descent] = lineExtent(span.style.font(ctx), ctx.device);
            const int end = start + static_cast<int>(span.text.size());
            extents.append({start, end, ascent, descent});
            start = end;
        }
    }
    qreal y = 0;
    lines.layout->beginLayout();
    // Lines past the last one kept are never made, so they are not drawn.
    while (m_maxLines <= 0 || lines.bottoms.size() < m_maxLines) {
        QTextLine line = lines.layout->createLine();
        if (!line.isValid())
            break;
        if (width >= 0)
            line.setLineWidth(width);
        if (!lines.bottoms.isEmpty())
            y += spacing;
        qreal ascent = 0;
        qreal descent = 0;
        // A line takes the largest ascent and descent among the spans it touches, so one with a
        // small and a large font has room for the large one.
        for (const Extent& extent : extents) {
            if (extent.end > line.textStart() && extent.start < line.textStart() + line.textLength()) {
                ascent = std::max(ascent, extent.ascent);
                descent = std::max(descent, extent.descent);
            }
        }
        if (ascent + descent > 0) {
            // The baseline is put where the document's face would have it. With an ascent of 30
            // for that face and 36 for the line, the line starts 6 units higher and its baseline
            // still falls at y + 30.
            line.setPosition(QPointF(0, y + ascent - line.ascent()));
            y += std::ceil(ascent + descent); // as the layout rounds a line's height
        } else {
            // This is the way for text without fallback faces, and for a line that touches no
            // span, such as an empty one.
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        lines.bottoms.append(y);
    }
    lines.layout->endLayout();
    lines.height = y;
    return lines;
}

// Cuts the range from `from` up to but not including `to` out of the joined text, each piece
// keeping its style. With spans of 10 and 5 characters, 8 to 12 gives the last 2 of the first and
// the first 2 of the second. Empty pieces are left out, so the result may be empty.
QList<Span> Text::spansBetween(int from, int to) const {
    QList<Span> part;
    int start = 0;
    for (const Span& span : m_spans) {
        const int end = start + static_cast<int>(span.text.size());
        const int a = std::max(from, start);
        const int b = std::min(to, end);
        if (b > a)
            part.append({span.text.mid(a - start, b - a), span.style});
        start = end;
    }
    return part;
}

// Gives this text, or a copy shortened to the line limit and ending in an ellipsis. Callers
// compare addresses and hand their work to the copy, which has its lines already cut and is given
// no limit of its own. One copy is kept, for the last width and resolution asked; the reference
// holds until a call with others replaces it.
const Text& Text::shown(const Ctx& ctx, qreal width) const {
    if (m_maxLines <= 0 || width < 0)
        return *this;
    if (m_cutWidth != width || m_cutK != ctx.k) {
        m_cutWidth = width;
        m_cutK = ctx.k;
        m_cut.reset();
        const Lines whole = layout(ctx, width);
        const int count = whole.layout->lineCount();
        const QString all = whole.layout->text();
        const QTextLine last = count > 0 ? whole.layout->lineAt(count - 1) : QTextLine();
        // The layout stopped at the line limit, so text left after its last line is text that did
        // not fit.
        if (count > 0 && last.textStart() + last.textLength() < all.size()) {
            // Back a character at a time from the end of the last line until
            // what is kept and "…" fit in the lines allowed.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, all);
            int end = last.textStart() + last.textLength();
            for (;;) {
                // Spaces before the cut go, so that the ellipsis follows the last word directly.
                while (end > 0 && all.at(end - 1).isSpace())
                    --end;
                QList<Span> kept = spansBetween(0, end);
                // When no character is kept, the ellipsis still needs a span to be set in, and
                // takes the first one's style.
                if (kept.isEmpty())
                    kept.append({QString(), m_spans.first().style});
                // The ellipsis where the text was cut, even at the end of a
                // right-to-left name.
                const QString head = all.left(end);
                // Only what was added after `head` is taken, because the last span holds just the
                // end of that text.
                kept.last().text += endedWithEllipsis(head).mid(head.size());
                auto cut = std::make_shared<Text>(kept, m_align);
                // At 0 nothing more can be removed, so the copy is accepted even if the ellipsis
                // alone does not fit; this ends the loop.
                if (end == 0 || cut->layout(ctx, width).layout->lineCount() <= m_maxLines) {
                    m_cut = std::move(cut);
                    break;
                }
                // The step back covers a whole visible character, so a letter and its mark, or an
                // emoji made of several code points, are not cut in two. At the start of the text
                // the finder returns -1, which becomes 0.
                characters.setPosition(end);
                end = static_cast<int>(std::max<qsizetype>(0, characters.toPreviousBoundary()));
            }
        }
    }
    return m_cut ? *m_cut : *this;
}

qreal Text::height(const Ctx& ctx, qreal width) const {
    if (const Text& cut = shown(ctx, width); &cut != this)
        return cut.height(ctx, width);
    // Containers ask for the same height while measuring, splitting and painting, so the last
    // result is kept for its width and resolution.
    if (m_measuredWidth != width || m_measuredK != ctx.k) {
        m_measuredHeight = layout(ctx, width).height;
        m_measuredWidth = width;
        m_measuredK = ctx.k;
    }
    return m_measuredHeight;
}

qreal Text::naturalWidth(const Ctx& ctx) const {
    if (m_naturalK != ctx.k) {
        const Lines lines = layout(ctx, -1);
        qreal widest = 0;
        for (int i = 0; i < lines.layout->lineCount(); ++i)
            widest = std::max(widest, lines.layout->lineAt(i).naturalTextWidth());
        // Rounded up, so that text set again at exactly this width does not wrap for want of a
        // fraction of a unit.
        m_naturalWidth = std::ceil(widest);
        m_naturalK = ctx.k;
    }
    return m_naturalWidth;
}

void Text::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    if (const Text& cut = shown(ctx, rect.width()); &cut != this)
        return cut.paint(painter, ctx, rect);
    const Lines lines = layout(ctx, rect.width());
    // A single span has no format of its own, so its colour comes from the painter's pen.
    painter.setPen(m_spans.first().style.color);
    if (!lines.fallback) {
        lines.layout->draw(&painter, rect.topLeft());
        return;
    }
    // Run by run, so that colour glyphs, which a PDF cannot carry as a font,
    // are drawn as pictures.
    int start = 0;
    for (const Span& span : m_spans) {
        const int size = static_cast<int>(span.text.size());
        for (const QGlyphRun& run : size > 0 ? lines.layout->glyphRuns(start, size) : QList<QGlyphRun>()) {
            if (document_fonts::isColour(run.rawFont())) {
                drawColourRun(painter, run, rect.topLeft());
            } else {
                // drawGlyphRun() paints with the painter's pen and knows nothing of the formats,
                // so each run needs its span's colour set here.
                painter.setPen(span.style.color);
                painter.drawGlyphRun(rect.topLeft(), run);
            }
        }
        start += size;
    }
}

Block::Split Text::split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const {
    if (const Text& cut = shown(ctx, width); &cut != this)
        return cut.split(ctx, width, available, mustPlace);
    const Lines lines = layout(ctx, width);
    int fitting = 0;
    // Counts the whole lines that fit: with bottoms at 12, 24 and 36 and 30 available, two do, and
    // the third opens the tail.
    while (fitting < lines.bottoms.size() && lines.bottoms[fitting] <= available)
        ++fitting;
    // At the top of a page one line is placed even if it is too tall, otherwise the text would
    // move from page to page without end.
    if (fitting == 0 && mustPlace)
        fitting = 1;
    if (fitting == 0)
        return {nullptr, shared_from_this()};
    if (fitting >= lines.bottoms.size())
        return {shared_from_this(), nullptr};
    // The runs cut where the first line that does not fit begins.
    const int cut = lines.layout->lineAt(fitting).textStart();
    const int size = static_cast<int>(plainText().size());
    return {std::make_shared<Text>(spansBetween(0, cut), m_align),
            std::make_shared<Text>(spansBetween(cut, size), m_align)};
}

// --- Rule -------------------------------------------------------------------

void Rule::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    // The line lies at the top of the rectangle with its own thickness, whatever the height given.
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), ctx.px(m_thickness)), m_color);
}

// --- Column -----------------------------------------------------------------

Column::Column(QList<BlockPtr> children, qreal spacing)
    : m_children(std::move(children)), m_spacing(spacing) {}

// The spacing is counted before each child but the first, so an empty column has no height.
qreal Column::height(const Ctx& ctx, qreal width) const {
    qreal total = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i)
        total += (i > 0 ? ctx.px(m_spacing) : 0) + m_children[i]->height(ctx, width);
    return total;
}

qreal Column::naturalWidth(const Ctx& ctx) const {
    qreal widest = 0;
    for (const BlockPtr& child : m_children)
        widest = std::max(widest, child->naturalWidth(ctx));
    return widest;
}

void Column::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    QList<qreal> heights;
    qreal total = 0;
    int flexibles = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        heights.append(m_children[i]->height(ctx, rect.width()));
        total += (i > 0 ? ctx.px(m_spacing) : 0) + heights.last();
        flexibles += m_children[i]->isFlexible() ? 1 : 0;
    }
    // Room beyond the content is shared equally by the flexible children: in 800 units with 500 of
    // content, two of them get 150 each. This needs a rectangle taller than the column's height,
    // such as the full page given to the last part of a document. A Box paints its child at the
    // measured height, so a flexible space in it does not stretch.
    const qreal extra = flexibles > 0 ? std::max<qreal>(0, rect.height() - total) / flexibles : 0;
    qreal y = rect.top();
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (i > 0)
            y += ctx.px(m_spacing);
        const qreal h = heights[i] + (m_children[i]->isFlexible() ? extra : 0);
        m_children[i]->paint(painter, ctx, QRectF(rect.left(), y, rect.width(), h));
        y += h;
    }
}

// Walks down the children until one does not fit, then splits that one: the children before it
// form the head, those after it the tail. The blocks around the cut are then moved so that titles
// and blank space fall on the right side of it.
Block::Split Column::split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const {
    qreal used = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        const qreal gap = i > 0 ? ctx.px(m_spacing) : 0;
        const qreal h = m_children[i]->height(ctx, width);
        if (used + gap + h <= available) {
            used += gap + h;
            continue;
        }
        // With 100 available, 70 used and a gap of 10, a child of 40 is offered the 20 that
        // remain.
        const qreal room = available - used - gap;
        // Only a child with nothing of any height above it has to be placed; a later one can still
        // go to the next page. Testing `used` also covers leading children of height 0.
        const bool first = i == 0 || used == 0;
        Split part = room > 0 || (mustPlace && first)
                         ? m_children[i]->split(ctx, width, std::max<qreal>(0, room), mustPlace && first)
                         : Split{nullptr, m_children[i]};
        QList<BlockPtr> head = m_children.mid(0, i);
        QList<BlockPtr> tail;
        if (part.head)
            head.append(part.head);
        if (part.tail)
            tail.append(part.tail);
        tail.append(m_children.mid(i + 1));
        // Blank space at the bottom of a page goes on with the rest.
        const auto moveTrailingSpace = [&] {
            while (!head.isEmpty() && head.last()->isBreakable())
                tail.prepend(head.takeLast());
        };
        moveTrailingSpace();
        // A title does not stay alone at the bottom of a page.
        if (!part.head) {
            // This applies when nothing of the child after the title was placed. Titles in a row
            // go back one by one, each with the space above it; a title that is the only block
            // left in the head stays.
            while (head.size() > 1 && head.last()->keepWithNext) {
                tail.prepend(head.takeLast());
                moveTrailingSpace();
            }
        }
        // A page does not open with blank space, but a flexible space stays, so
        // that what follows it still sits at the bottom of its last page.
        while (!tail.isEmpty() && tail.first()->isBreakable() && !tail.first()->isFlexible())
            tail.removeFirst();
        // Nothing was placed, so the parent gets this same column back and not a copy without its
        // opening space.
        if (head.isEmpty())
            return {nullptr, shared_from_this()};
        return {std::make_shared<Column>(head, m_spacing),
                tail.isEmpty() ? nullptr : std::make_shared<Column>(tail, m_spacing)};
    }
    // No child passed the room left, so the column is placed whole.
    return {shared_from_this(), nullptr};
}

// --- Box --------------------------------------------------------------------

Box::Box(BlockPtr child, Style style) : m_child(std::move(child)), m_style(std::move(style)) {}

QMarginsF Box::inner(const Ctx& ctx) const {
    return QMarginsF(ctx.px(m_style.padding.left()), ctx.px(m_style.padding.top()),
                     ctx.px(m_style.padding.right()), ctx.px(m_style.padding.bottom()));
}

// The child is measured in the width left between the paddings. The border adds nothing, since it
// is drawn inside the outline.
qreal Box::height(const Ctx& ctx, qreal width) const {
    const QMarginsF pad = inner(ctx);
    return pad.top() + pad.bottom() + m_child->height(ctx, width - pad.left() - pad.right());
}

qreal Box::naturalWidth(const Ctx& ctx) const {
    const QMarginsF pad = inner(ctx);
    return pad.left() + pad.right() + m_child->naturalWidth(ctx);
}

void Box::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    // The box keeps its measured height and does not stretch to a taller rectangle.
    const QRectF outline = QRectF(rect.left(), rect.top(), rect.width(), height(ctx, rect.width()));
    if (m_style.fill.alpha() > 0 || (m_style.borderWidth > 0 && m_style.border.alpha() > 0)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal bw = m_style.borderWidth > 0 ? ctx.px(m_style.borderWidth) : 0;
        painter.setPen(bw > 0 ? QPen(m_style.border, bw) : QPen(Qt::NoPen));
        painter.setBrush(m_style.fill.alpha() > 0 ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
        // A pen draws half its width on each side of the path. Moving the path in by that half, 2
        // units for a border of 4, keeps the border within the outline.
        const QRectF shape = outline.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        const qreal r = ctx.px(m_style.radius);
        if (r > 0)
            painter.drawRoundedRect(shape, r, r);
        else
            painter.drawRect(shape);
        painter.restore();
    }
    m_child->paint(painter, ctx, outline - inner(ctx));
}

// Each part becomes a box with the full style, so both pages show a closed frame with its own
// paddings. These are taken off first: of 100 available with paddings of 10 and 10, the child gets
// 80. If the child places nothing, the box moves on whole rather than leave an empty frame.
Block::Split Box::split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const {
    const QMarginsF pad = inner(ctx);
    const qreal room = available - pad.top() - pad.bottom();
    if (room <= 0 && !mustPlace)
        return {nullptr, shared_from_this()};
    const Split part =
        m_child->split(ctx, width - pad.left() - pad.right(), std::max<qreal>(0, room), mustPlace);
    if (!part.head)
        return {nullptr, shared_from_this()};
    return {std::make_shared<Box>(part.head, m_style),
            part.tail ? std::make_shared<Box>(part.tail, m_style) : nullptr};
}

// --- Row --------------------------------------------------------------------

Row::Row(QList<Item> items, qreal gap, Main main, Cross cross)
    : m_items(std::move(items)), m_gap(gap), m_main(main), m_cross(cross) {}

// Shares the width in order of need: fixed items first, then natural ones, then flexible ones by
// share of what remains. In 500 units with two gaps of 10, a fixed item of 100 and a natural one
// of 80 leave 300 to the flexible one. The order of the items in the row does not change this,
// except that among items of one kind the earlier is served first.
QList<qreal> Row::widths(const Ctx& ctx, qreal width) const {
    QList<qreal> widths(m_items.size(), 0);
    qreal left = width - ctx.px(m_gap) * std::max<qsizetype>(0, m_items.size() - 1);
    qreal shares = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].width == Item::Width::Fixed) {
            widths[i] = std::min(left, ctx.px(m_items[i].value));
            left -= widths[i];
        } else if (m_items[i].width == Item::Width::Flex) {
            shares += m_items[i].value;
        }
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].width == Item::Width::Natural) {
            widths[i] = std::min(std::max<qreal>(0, left), m_items[i].block->naturalWidth(ctx));
            left -= widths[i];
        }
    }
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].width == Item::Width::Flex && shares > 0)
            widths[i] = std::max<qreal>(0, left) * m_items[i].value / shares;
    return widths;
}

qreal Row::height(const Ctx& ctx, qreal width) const {
    const QList<qreal> w = widths(ctx, width);
    qreal tallest = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        tallest = std::max(tallest, m_items[i].block->height(ctx, w[i]));
    return tallest;
}

// A flexible item counts with its content's width here, as there is no room to share yet.
qreal Row::naturalWidth(const Ctx& ctx) const {
    qreal total = ctx.px(m_gap) * std::max<qsizetype>(0, m_items.size() - 1);
    for (const Item& item : m_items)
        total += item.width == Item::Width::Fixed ? ctx.px(item.value) : item.block->naturalWidth(ctx);
    return total;
}

void Row::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    const QList<qreal> w = widths(ctx, rect.width());
    qreal used = 0;
    for (const qreal width : w)
        used += width;
    qreal gap = ctx.px(m_gap);
    // A flexible item with a share has already taken the room left, so nothing is free then and
    // the main alignment has no effect.
    const qreal free = std::max<qreal>(0, rect.width() - used - gap * std::max<qsizetype>(0, w.size() - 1));
    qreal x = rect.left();
    if (m_main == Main::Center)
        x += free / 2;
    else if (m_main == Main::SpaceBetween && w.size() > 1)
        gap += free / (w.size() - 1);
    else if (m_main == Main::SpaceBetween)
        x += free; // a lone child sits at the end
    const qreal rowHeight = height(ctx, rect.width());
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const qreal h = m_items[i].block->height(ctx, w[i]);
        // A child 20 high in a row of 40 starts 10 below the top when centred; it is painted at
        // its own height in either case.
        const qreal y = m_cross == Cross::Center ? rect.top() + (rowHeight - h) / 2 : rect.top();
        m_items[i].block->paint(painter, ctx, QRectF(x, y, w[i], h));
        x += w[i] + gap;
    }
}

// Cuts all children at the same height, so that each goes on in its own column on the next page. A
// child that fits stays whole in the head and leaves an empty block in the tail, and one that
// places nothing leaves an empty block in the head.
Block::Split Row::split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const {
    const QList<qreal> w = widths(ctx, width);
    QList<Item> head;
    QList<Item> tail;
    bool anyHead = false;
    bool anyTail = false;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Both parts keep the widths of the whole row, so their columns line up.
        const Item::Width kind = Item::Width::Fixed;
        // Items hold points and widths() converts them again, so the width in device units is
        // divided by k first.
        const qreal points = w[i] / ctx.k;
        const BlockPtr& block = m_items[i].block;
        Split part{block, nullptr};
        if (block->height(ctx, w[i]) > available)
            part = block->split(ctx, w[i], available, mustPlace);
        head.append({part.head ? part.head : emptyBlock(), kind, points});
        tail.append({part.tail ? part.tail : emptyBlock(), kind, points});
        anyHead = anyHead || part.head;
        anyTail = anyTail || part.tail;
    }
    // A row placed in part is split only when every child gives a head;
    // otherwise the whole row moves on.
    for (qsizetype i = 0; i < m_items.size() && !mustPlace; ++i)
        if (head[i].block == emptyBlock() && tail[i].block != emptyBlock())
            return {nullptr, shared_from_this()};
    // Not one child placed anything, so the row is handed back whole.
    if (!anyHead)
        return {nullptr, shared_from_this()};
    return {std::make_shared<Row>(head, m_gap, Main::Start, m_cross),
            anyTail ? std::make_shared<Row>(tail, m_gap, Main::Start, m_cross) : nullptr};
}

// --- Table ------------------------------------------------------------------

Table::Table(QList<Row> rows, Style style) : m_rows(std::move(rows)), m_style(std::move(style)) {}

// Ratios of 2, 1 and 1 over a width of 400 give 200, 100 and 100. The number of ratios is the
// number of columns; if they add up to 0, each column has no width.
QList<qreal> Table::columnWidths(qreal width) const {
    qreal sum = 0;
    for (const qreal r : m_style.ratios)
        sum += r;
    QList<qreal> widths;
    for (const qreal r : m_style.ratios)
        widths.append(sum > 0 ? width * r / sum : 0);
    return widths;
}

qreal Table::rowHeight(const Ctx& ctx, const Row& row, const QList<qreal>& widths) const {
    const qreal padX = ctx.px(m_style.cellPadding.left() + m_style.cellPadding.right());
    const qreal padY = ctx.px(m_style.cellPadding.top() + m_style.cellPadding.bottom());
    qreal tallest = 0;
    // Cells past the last column are neither measured nor painted, and a row with fewer cells
    // leaves the remaining columns blank.
    for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c)
        tallest = std::max(tallest, row.cells[c]->height(ctx, widths[c] - padX));
    return tallest + padY;
}

qreal Table::height(const Ctx& ctx, qreal width) const {
    const QList<qreal> widths = columnWidths(width);
    qreal total = 0;
    for (const Row& row : m_rows)
        total += rowHeight(ctx, row, widths);
    return total;
}

void Table::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    const QList<qreal> widths = columnWidths(rect.width());
    const QMarginsF pad(ctx.px(m_style.cellPadding.left()), ctx.px(m_style.cellPadding.top()),
                        ctx.px(m_style.cellPadding.right()), ctx.px(m_style.cellPadding.bottom()));
    qreal y = rect.top();
    QList<qreal> rowEdges{y};
    for (const Row& row : m_rows) {
        const qreal h = rowHeight(ctx, row, widths);
        if (row.fill.alpha() > 0)
            painter.fillRect(QRectF(rect.left(), y, rect.width(), h), row.fill);
        qreal x = rect.left();
        for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c) {
            // Each cell gets the height of the whole row less its padding, and is painted from the
            // top.
            row.cells[c]->paint(painter, ctx, QRectF(x, y, widths[c], h) - pad);
            x += widths[c];
        }
        y += h;
        rowEdges.append(y);
    }
    // The rules are drawn after all the rows, so that no fill covers them. There is one more
    // horizontal line than there are rows, and the vertical ones run down to `y`, the bottom of
    // the last row.
    painter.save();
    painter.setPen(QPen(m_style.rule, ctx.px(m_style.ruleWidth)));
    for (const qreal edge : rowEdges)
        painter.drawLine(QPointF(rect.left(), edge), QPointF(rect.right(), edge));
    qreal x = rect.left();
    painter.drawLine(QPointF(x, rect.top()), QPointF(x, y));
    for (const qreal w : widths) {
        x += w;
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, y));
    }
    painter.restore();
}

// Cuts between rows, not inside a cell: with rows of 30 and 70 available, two are placed and the
// third opens the tail. A first row that must be placed is placed whole, even when it is taller
// than the room.
Block::Split Table::split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const {
    const QList<qreal> widths = columnWidths(width);
    qreal used = 0;
    qsizetype fitting = 0;
    while (fitting < m_rows.size() && used + rowHeight(ctx, m_rows[fitting], widths) <= available)
        used += rowHeight(ctx, m_rows[fitting++], widths);
    if (fitting == 0 && mustPlace)
        fitting = 1;
    if (fitting == 0)
        return {nullptr, shared_from_this()};
    if (fitting >= m_rows.size())
        return {shared_from_this(), nullptr};
    return {std::make_shared<Table>(m_rows.mid(0, fitting), m_style),
            std::make_shared<Table>(m_rows.mid(fitting), m_style)};
}

// --- Picture ----------------------------------------------------------------

Picture::Picture(QImage image, qreal height) : m_image(std::move(image)), m_height(height) {}

qreal Picture::height(const Ctx& ctx, qreal) const {
    return ctx.px(m_height);
}

// The width follows from the image's proportions: one of 400 by 200 pixels set 50 points high is
// 100 points wide. A null image has no width, though height() still reserves its room.
qreal Picture::naturalWidth(const Ctx& ctx) const {
    if (m_image.isNull() || m_image.height() == 0)
        return 0;
    return ctx.px(m_height) * m_image.width() / m_image.height();
}

void Picture::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    if (m_image.isNull())
        return;
    // In a rectangle narrower than the natural width the picture shrinks in both directions. It is
    // then centred across but stays at the top, and the height reserved does not change.
    const QSizeF fitted =
        QSizeF(m_image.size()).scaled(QSizeF(rect.width(), ctx.px(m_height)), Qt::KeepAspectRatio);
    const QRectF target(rect.left() + (rect.width() - fitted.width()) / 2, rect.top(), fitted.width(),
                        fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    painter.restore();
}

// --- Figure -----------------------------------------------------------------

Figure::Figure(qreal width, qreal height, Draw draw)
    : m_width(width), m_height(height), m_draw(std::move(draw)) {}

qreal Figure::height(const Ctx& ctx, qreal) const {
    return ctx.px(m_height);
}

qreal Figure::naturalWidth(const Ctx& ctx) const {
    return ctx.px(m_width);
}

// The drawing function gets a rectangle no wider than the room given but with its full height, so
// it must cope with a narrower shape. What it changes on the painter is undone after it. It has to
// be set, as calling an empty std::function throws.
void Figure::paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const {
    painter.save();
    m_draw(painter,
           QRectF(rect.left(), rect.top(), std::min(rect.width(), ctx.px(m_width)), ctx.px(m_height)));
    painter.restore();
}

// --- Builders ---------------------------------------------------------------

TextStyle notoRegular(qreal size, const QColor& color) {
    return {DocFace::NotoRegular, size, color};
}

TextStyle notoBold(qreal size, const QColor& color, qreal letterSpacing) {
    return {DocFace::NotoBold, size, color, letterSpacing};
}

TextStyle notoItalic(qreal size, const QColor& color) {
    return {DocFace::NotoItalic, size, color};
}

BlockPtr text(const QString& text, const TextStyle& style, Qt::Alignment align, int maxLines) {
    auto block = std::make_shared<Text>(QList<Span>{{text, style}}, align);
    // The limit is set before the block is handed out, as blocks do not change once they are
    // shared.
    block->setMaxLines(maxLines);
    return block;
}

BlockPtr spans(QList<Span> spans, Qt::Alignment align) {
    return std::make_shared<Text>(std::move(spans), align);
}

BlockPtr space(qreal points) {
    return std::make_shared<Spacer>(points);
}

// Only a Column painted in a rectangle taller than its content stretches this block.
BlockPtr flexible() {
    return std::make_shared<Flexible>();
}

BlockPtr rule(const QColor& color, qreal thickness) {
    return std::make_shared<Rule>(color, thickness);
}

BlockPtr column(QList<BlockPtr> children, qreal spacing) {
    return std::make_shared<Column>(std::move(children), spacing);
}

BlockPtr box(BlockPtr child, const Box::Style& style) {
    return std::make_shared<Box>(std::move(child), style);
}

BlockPtr row(QList<Row::Item> items, qreal gap, Row::Main main, Row::Cross cross) {
    return std::make_shared<Row>(std::move(items), gap, main, cross);
}

BlockPtr figure(qreal width, qreal height, Figure::Draw draw) {
    return std::make_shared<Figure>(width, height, std::move(draw));
}

BlockPtr keptWithNext(std::shared_ptr<Block> block) {
    // The flag is set on the block itself, not on a copy, so everyone who holds the block sees it.
    // Column::split() reads it to keep a title with what follows.
    block->keepWithNext = true;
    return block;
}

Row::Item fixed(BlockPtr block, qreal points) {
    return {std::move(block), Row::Item::Width::Fixed, points};
}

Row::Item natural(BlockPtr block) {
    // The value 0 is not read for a natural item.
    return {std::move(block), Row::Item::Width::Natural, 0};
}

// Shares count against each other: items with 2 and 1 get two thirds and one third of the room
// left, and a share of 0 gets no width.
Row::Item flex(BlockPtr block, qreal share) {
    return {std::move(block), Row::Item::Width::Flex, share};
}

} // namespace doc
