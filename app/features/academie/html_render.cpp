/*
 * Turns a guide's HTML into display blocks by pattern matching, without building a document tree.
 * render() walks the recognised elements in source order and hands their inner text to a builder,
 * which fixes the spacing and the base style. The builders pass that text to _inline(), which cuts
 * it into styled spans; there tags are stripped first and entities decoded second. The functions
 * share no state apart from their constant patterns.
 */
#include "features/academie/html_render.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

// Joins the spans without a separator, because spaces between words are already inside the spans.
// The list marker is not part of the result.
QString GuideBlock::text() const {
    QString joined;
    for (const GuideSpan& span : spans)
        joined += span.text;
    return joined;
}

// The defaults of GuideStyle are the body style, so changing them there restyles paragraphs, list
// items and the plain fallback together.
GuideStyle _HtmlRender::_bodyStyle() {
    return {};
}

QList<GuideBlock> _HtmlRender::render(const QString& html) {
    // The back reference \1 makes a block end at the closing tag of its own kind, and the lazy
    // body stops at the first one. "<H2>Prix</H2>x<p>Un</p>" gives a heading "Prix" and a
    // paragraph "Un"; the loose "x" is dropped.
    static const QRegularExpression blockPattern(u"<(h2|h3|h4|p|blockquote|ul|ol)>([\\s\\S]*?)</\\1>"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    QList<GuideBlock> blocks;
    for (const QRegularExpressionMatch& match : blockPattern.globalMatch(html)) {
        const QString tag = match.captured(1).toLower();
        const QString inner = match.captured(2);
        if (tag == u"h2")
            blocks << _heading(inner, 18);
        else if (tag == u"h3" || tag == u"h4")
            blocks << _heading(inner, 15.5);
        else if (tag == u"blockquote")
            blocks << _quote(inner);
        else if (tag == u"ul" || tag == u"ol")
            blocks << _list(inner, tag == u"ol");
        else {
            GuideBlock paragraph;
            paragraph.kind = GuideBlock::Kind::Paragraph;
            paragraph.spans = _inline(inner, _bodyStyle());
            paragraph.spaceBelow = 12;
            blocks << paragraph;
        }
    }
    // Also reached for empty input and for a list without items, so the result holds at least one
    // block.
    if (blocks.isEmpty()) {
        // Nothing recognised: the text without its tags, entities as written.
        GuideBlock plain;
        plain.kind = GuideBlock::Kind::Plain;
        plain.spans = {{_stripTags(html), _bodyStyle()}};
        blocks << plain;
    }
    return blocks;
}

GuideBlock _HtmlRender::_heading(const QString& inner, qreal size) {
    GuideBlock heading;
    heading.kind = GuideBlock::Kind::Heading;
    GuideStyle style;
    style.size = size;
    style.weight = 800;
    style.lineHeight = 1.3;
    heading.spans = _inline(inner, style);
    heading.spaceAbove = 8;
    heading.spaceBelow = 8;
    return heading;
}

GuideBlock _HtmlRender::_quote(const QString& inner) {
    GuideBlock quote;
    quote.kind = GuideBlock::Kind::Quote;
    GuideStyle style;
    style.size = 14;
    style.italic = true;
    style.lineHeight = 1.5;
    quote.spans = _inline(inner, style);
    quote.spaceBelow = 14;
    return quote;
}

QList<GuideBlock> _HtmlRender::_list(const QString& inner, bool ordered) {
    static const QRegularExpression itemPattern(u"<li>([\\s\\S]*?)</li>"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    QList<GuideBlock> items;
    // Advances only for ordered lists and starts again with each list, giving "1.", "2." and so
    // on.
    int position = 0;
    for (const QRegularExpressionMatch& match : itemPattern.globalMatch(inner)) {
        GuideBlock item;
        item.kind = GuideBlock::Kind::ListItem;
        item.spans = _inline(match.captured(1), _bodyStyle());
        item.spaceBelow = 8;
        GuideStyle marker;
        marker.colour = &AppColorsData::gold;
        if (ordered) {
            item.marker = QString::number(++position) + u'.';
            marker.size = 14;
            marker.weight = 700;
        } else {
            item.marker = u"•"_s;
            marker.size = 16;
            marker.lineHeight = 1.1;
        }
        item.markerStyle = marker;
        items << item;
    }
    return items;
}

// Alternates base text and styled matches: "Un <b>prix</b> fixe" gives "Un " in base, "prix" at
// weight 700 and " fixe" in base. The first span has the base style even when its text is empty,
// and GuideBlockView::layOut relies on that to find the block's base style.
QList<GuideSpan> _HtmlRender::_inline(const QString& text, const GuideStyle& base) {
    // After the tag name only a space or ">" may follow, so "<br>" is not taken for "<b>".
    static const QRegularExpression spanPattern(u"<(strong|b|em|i|a)(?:\\s[^>]*)?>([\\s\\S]*?)</\\1>"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    // Stripping has to come before decoding: an escaped "&lt;b&gt;" is still text at that point
    // and survives as "<b>", where the other order would delete it. Tags nested in a match are
    // stripped too, so "<b>a <i>b</i></b>" becomes one bold span.
    const auto span = [](const QString& piece, const GuideStyle& style) {
        return GuideSpan{_decode(_stripTags(piece)), style};
    };
    QList<GuideSpan> spans;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : spanPattern.globalMatch(text)) {
        spans << span(text.mid(at, match.capturedStart() - at), base);
        const QString tag = match.captured(1).toLower();
        GuideStyle style = base;
        if (tag == u"strong" || tag == u"b") {
            style.weight = 700;
        } else if (tag == u"em" || tag == u"i") {
            style.italic = true;
        } else {
            // A link shows as one and opens nothing; its address stays hidden.
            style.colour = &AppColorsData::gold;
            style.underline = true;
        }
        spans << span(match.captured(2), style);
        at = match.capturedEnd();
    }
    spans << span(text.mid(at), base);
    return spans;
}

QString _HtmlRender::_stripTags(QString text) {
    static const QRegularExpression tag(u"<[^>]+>"_s);
    return text.remove(tag);
}

QString _HtmlRender::_decode(QString text) {
    text.replace(u"&nbsp;"_s, u" "_s)
        .replace(u"&amp;"_s, u"&"_s)
        .replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&#39;"_s, u"'"_s);
    static const QRegularExpression reference(u"&#(\\d+);"_s);
    QString decoded;
    // Copies the text between references and appends each character to a separate string, so the
    // result of one reference is not scanned again by this loop. "&#233;" gives "é"; a code above
    // 0xFFFF becomes a surrogate pair through fromUcs4.
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : reference.globalMatch(text)) {
        decoded += QStringView(text).mid(at, match.capturedStart() - at);
        bool ok = false;
        const qulonglong code = match.capturedView(1).toULongLong(&ok);
        // No character for this number (too large, too long, or half of a
        // surrogate pair): the replacement character stands in its place.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            decoded += QChar(QChar::ReplacementCharacter);
        else
            decoded += QString::fromUcs4(std::array<char32_t, 1>{static_cast<char32_t>(code)}.data(), 1);
        at = match.capturedEnd();
    }
    decoded += QStringView(text).mid(at);
    return decoded;
}
