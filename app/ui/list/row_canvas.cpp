/*
 * Draws a row's text, icons, pictures and panels through a painter that belongs to the caller. The
 * text and measuring helpers first shorten a string with shownPart and then turn its breaks into
 * spaces or line separators, so sizes are taken from the same characters that are drawn. Drawing
 * helpers for named parts end in keep(), which files the result when a recording was given. Text
 * and icon calls leave their font or pen set on the painter, while panel() puts the painter's
 * state back.
 */
#include "ui/list/row_canvas.h"

#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/list/text_picture.h"
#include "ui/theme/app_fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWidget>
#include <cmath>

namespace {

// Lays `layout` out in lines of `width`, breaking inside a word only when it is
// wider than a line; returns the height of the lines.
int layOutLines(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // A line needs its width before the next one is created, because the width decides where the
    // next one starts. An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Rounded up so that the last line fits: three lines of 16.5 give 49.5, returned as 50.
    return static_cast<int>(std::ceil(y));
}

// Line and paragraph breaks as the text layout reads them.
QString paragraphText(const QString& text) {
    QString shown = text;
    // Pairs go first: replaced character by character, "a\r\nb" would get two separators and show
    // a blank line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : shown)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2029)
            c = QChar::LineSeparator;
    return shown;
}

} // namespace

// The painter, view and recording are held by reference or pointer and must outlive the canvas;
// the colours are the canvas's own copy.
RowCanvas::RowCanvas(QPainter& painter, const QRect& rect, const QWidget& view, State state,
                     Recording* recording)
    : m_painter(painter), m_rect(rect), m_view(view), m_colors(AppColors::of(&view)), m_state(state),
      m_recording(recording) {}

QFont RowCanvas::font(TextStyle style) const {
    return font(m_view.font(), style);
}

QFont RowCanvas::font(const QFont& base, TextStyle style) {
    // The sizes of the application style sheet's text styles.
    switch (style) {
    case TextStyle::DisplayMedium:
        return font(base, 28, QFont::ExtraBold);
    case TextStyle::HeadlineSmall:
        return font(base, 24, QFont::ExtraBold);
    case TextStyle::TitleLarge:
        return font(base, 20, QFont::Bold);
    case TextStyle::TitleSmall:
        return font(base, 15, QFont::Bold);
    case TextStyle::TitleMedium:
        return font(base, 14, QFont::DemiBold);
    case TextStyle::BodyLarge:
        return font(base, 14, QFont::Normal);
    case TextStyle::BodyMedium:
    case TextStyle::BodyMuted:
        return font(base, 13, QFont::Normal);
    case TextStyle::SectionTitle:
        return font(base, 13, QFont::Bold);
    case TextStyle::BodySmall:
        break;
    }
    return font(base, 12, QFont::Normal);
}

QFont RowCanvas::font(const QFont& base, int pixelSize, QFont::Weight weight) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QString RowCanvas::oneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        const char16_t u = c.unicode();
        // Each break is replaced one for one, so the length stays the same and "\r\n" becomes two
        // spaces.
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C)
            c = QLatin1Char(' ');
    }
    return line;
}

std::pair<QString, QString> RowCanvas::firstLine(const QString& text, const QFont& font, int width) {
    QTextLayout layout(oneLine(shownPart(text)), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    layout.endLayout();
    if (!line.isValid())
        return {};
    // textLength() counts characters of the laid-out string, so the split is made there and not in
    // `text`. If "Green tea " fits on the line, "Green tea leaves" gives "Green tea" and "leaves";
    // when everything fits, the second part is empty.
    const QString all = layout.text();
    return {all.left(line.textLength()).trimmed(), all.mid(line.textLength()).trimmed()};
}

int RowCanvas::textWidth(const QFont& font, const QString& text) {
    // Rounded up: a box of this width holds the text without eliding it.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(oneLine(shownPart(text)))));
}

QRect RowCanvas::text(const char* name, const QRect& box, const QString& text, const QFont& font,
                      const QColor& color, Qt::Alignment alignment) {
    const QFontMetrics metrics(font);
    const QString shown = elidedWithin(oneLine(shownPart(text)), metrics, std::max(0, box.width()));
    QRect drawn;
    if (!shown.isEmpty()) {
        // textWidth() rounds up and could pass the box by a pixel: text of 80.3 in a box of 80
        // measures 81 and is held to 80.
        const int width = std::min(box.width(), textWidth(font, shown));
        // The direction is fixed, so AlignLeft means the left side in a right-to-left interface
        // too.
        const QRect line =
            QStyle::alignedRect(Qt::LeftToRight, alignment, QSize(width, metrics.height()), box);
        m_painter.setFont(font);
        m_painter.setPen(color);
        // drawText with a string never reads it as rich text.
        m_painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        drawn = line;
    }
    // Recorded even when nothing was drawn, with an empty text and rectangle.
    keep(name, shown, color, drawn);
    return drawn;
}

// Only the box's width limits the text: lines run on below a box that is too low, so callers size
// it with paragraphHeight() at the same font and width. The returned box has the full width given,
// even for a short line.
QRect RowCanvas::paragraph(const char* name, const QRect& box, const QString& text, const QFont& font,
                           const QColor& color) {
    QRect drawn;
    const QString shown = shownPart(text);
    if (!shown.isEmpty()) {
        // A layout of the string: never read as rich text.
        QTextLayout layout(paragraphText(shown), font);
        const int height = layOutLines(layout, box.width());
        m_painter.setPen(color);
        layout.draw(&m_painter, box.topLeft());
        drawn = QRect(box.left(), box.top(), box.width(), height);
    }
    keep(name, shown, color, drawn);
    return drawn;
}

int RowCanvas::paragraphHeight(const QFont& font, int width, const QString& text) {
    // An empty layout still yields one line with a height, whereas paragraph() draws nothing for
    // empty text.
    if (text.isEmpty())
        return 0;
    QTextLayout layout(paragraphText(shownPart(text)), font);
    return layOutLines(layout, width);
}

void RowCanvas::icon(const char* name, const QRect& box, char32_t codepoint, int pixelSize,
                     const QColor& color) {
    m_painter.setFont(materialIconFont(pixelSize));
    m_painter.setPen(color);
    m_painter.drawText(box, Qt::AlignCenter, materialIcon(codepoint));
    keep(name, materialIcon(codepoint), color, box);
}

void RowCanvas::picture(const char* name, const QRect& box, const QString& text, const QFont& font,
                        const QColor& color) {
    picture(name, box, pictureOf(text, font, color, m_painter.device()->devicePixelRatioF()), text, color);
}

void RowCanvas::picture(const char* name, const QRect& box, const QPixmap& drawn, const QString& text,
                        const QColor& color) {
    // Uses the size in logical pixels: 48 device pixels at ratio 2 take up 24. A picture larger
    // than the box is not scaled and overhangs it evenly.
    const QRect target =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, drawn.deviceIndependentSize().toSize(), box);
    m_painter.drawPixmap(target.topLeft(), drawn);
    keep(name, text, color, target);
}

QPixmap RowCanvas::pictureOf(const QString& text, const QFont& font, const QColor& color, qreal ratio) {
    // The key holds everything that changes the picture, alpha included. The arguments go in with
    // one arg() call, so a "%2" inside `text` is not taken for a placeholder.
    const QString key = QStringLiteral("rowcanvas|%1|%2|%3|%4")
                            .arg(text, font.key(), color.name(QColor::HexArgb), QString::number(ratio));
    QPixmap drawn;
    // The cache may drop entries at any time, so a miss simply draws the picture again.
    if (!QPixmapCache::find(key, &drawn)) {
        drawn = textPicture(text, font, color, ratio);
        QPixmapCache::insert(key, drawn);
    }
    return drawn;
}

void RowCanvas::card(qreal radius) {
    const AppColorsData& c = m_colors;
    const QColor fill = m_state.pressed ? lerpColor(c.card, c.textPrimary, 0.06) : c.card;
    // Focus wins over hover. Pressing changes only the fill, so a pressed row keeps its focus or
    // hover border.
    const QColor border = m_state.focused ? c.gold : m_state.hovered ? withAlpha(c.gold, 0.5) : c.border;
    panel(m_rect, radius, fill, border);
}

void RowCanvas::panel(const QRectF& box, qreal radius, const QColor& fill, const QColor& border) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour would make a black brush.
    const QBrush brush = fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush);
    if (border.isValid()) {
        // A one-pixel line centred on the half pixel stays crisp.
        m_painter.setPen(QPen(border, 1));
        m_painter.setBrush(brush);
        // A box from 0 to 100 is inset to 0.5 to 99.5; half the pen's width on either side then
        // covers exactly 0 to 100, keeping the border inside the box.
        m_painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(brush);
        m_painter.drawRoundedRect(box, radius, radius);
    }
    m_painter.restore();
}

void RowCanvas::keep(const char* name, const QString& text, const QColor& color, const QRect& rect) {
    // `name` is read here, so it must be "" and not null for an unnamed part. A name used twice in
    // a row keeps the last part drawn.
    if (m_recording && *name)
        m_recording->insert(QString::fromLatin1(name), Drawn{text, color, rect});
}
