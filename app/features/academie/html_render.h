#pragma once

#include "ui/theme/app_colors.h"

#include <QColor>
#include <QList>
#include <QString>

// How one piece of a guide's text looks. The colour is a member of the
// palette, read when it is painted, so the text follows the theme.
struct GuideStyle {
    qreal size = 14.5;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    qreal lineHeight = 1.6;
    QColor AppColorsData::*colour = &AppColorsData::textPrimary;

    bool operator==(const GuideStyle&) const = default;
};

// A piece of text and its style.
struct GuideSpan {
    QString text;
    GuideStyle style;

    bool operator==(const GuideSpan&) const = default;
};

// One display block of a guide: text built from spans, never from markup.
struct GuideBlock {
    enum class Kind { Heading, Paragraph, Quote, ListItem, Plain };
    Kind kind = Kind::Paragraph;
    QList<GuideSpan> spans;
    // A list item's marker ("1.", "•") and its style.
    QString marker;
    GuideStyle markerStyle;
    qreal spaceAbove = 0;
    qreal spaceBelow = 0;

    // The block's text, spans joined.
    QString text() const;
};

// The guides' small HTML subset turned into blocks: headings h2 to h4,
// paragraphs, quotes, bulleted and numbered lists, bold, italic and link
// spans, six named entities and decimal references. Everything else is
// dropped; nothing is ever handed to an HTML engine.
class _HtmlRender {
public:
    static QList<GuideBlock> render(const QString& html);

    static GuideBlock _heading(const QString& inner, qreal size);
    static GuideBlock _quote(const QString& inner);
    static QList<GuideBlock> _list(const QString& inner, bool ordered);
    // The spans of a block's inner text in `base`, then bold, italic or link.
    static QList<GuideSpan> _inline(const QString& text, const GuideStyle& base);
    static QString _decode(QString text);
    static QString _stripTags(QString text);
    static GuideStyle _bodyStyle();
};
