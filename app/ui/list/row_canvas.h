#pragma once

#include "ui/kit/plain_text.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QRect>
#include <QString>
#include <utility>

class QPainter;
class QWidget;

// What a row painter draws with: the row's box and state, the palette of the
// theme applied at paint time (so a theme change repaints in the new colours)
// and helpers that draw data as plain text on one line, cut with an ellipsis
// to the room it is given: a name or an amount never pushes a row out of view.
//
// Each helper takes a name ("" for none); when the canvas records, it keeps what it drew
// under that name (the text as shown, its colour and box), which is how tests
// read a painted row.
class RowCanvas {
public:
    struct Drawn {
        QString text;
        QColor color;
        QRect rect;
    };
    using Recording = QMap<QString, Drawn>;

    struct State {
        bool hovered = false;
        bool pressed = false;
        bool focused = false; // the current row, reached with the keyboard
    };

    RowCanvas(QPainter& painter, const QRect& rect, const QWidget& view, State state,
              Recording* recording = nullptr);

    QPainter& painter() const { return m_painter; }
    // The row's box: the item less the gap below it, the list's side padding and
    // its widest row.
    const QRect& rect() const { return m_rect; }
    const AppColorsData& colors() const { return m_colors; }
    const State& state() const { return m_state; }
    const QWidget& view() const { return m_view; }

    // The view's font at one of the theme's text sizes, as the style sheet
    // gives them to labels.
    QFont font(TextStyle style) const;
    static QFont font(const QFont& base, TextStyle style);
    static QFont font(const QFont& base, int pixelSize, QFont::Weight weight);

    // One line of `text`, plain, elided at the right to `box`'s width, aligned
    // in the box. Returns the box of the text as drawn (empty for no text).
    QRect text(const char* name, const QRect& box, const QString& text, const QFont& font,
               const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // `text`, plain, wrapped to `box`'s width from its top (a word wider than the
    // box is broken): nothing is cut short of shownPart's bound. Returns the box
    // of the text as drawn.
    QRect paragraph(const char* name, const QRect& box, const QString& text, const QFont& font,
                    const QColor& color);
    // The height paragraph() takes for `text` at `width`.
    static int paragraphHeight(const QFont& font, int width, const QString& text);
    // A Material icon of `pixelSize`, centred in `box`.
    void icon(const char* name, const QRect& box, char32_t codepoint, int pixelSize, const QColor& color);
    // A short text of costly glyphs (a colour emoji), centred in `box`: drawn once
    // per text, font, colour and screen into a picture that later rows copy, since
    // scaling a colour font's bitmap costs more than the rest of a row.
    void picture(const char* name, const QRect& box, const QString& text, const QFont& font,
                 const QColor& color);
    // `drawn`, a picture of `text` in `color` made elsewhere, centred in `box`.
    void picture(const char* name, const QRect& box, const QPixmap& drawn, const QString& text,
                 const QColor& color);
    // The picture that picture() copies, for a screen of density `ratio`.
    static QPixmap pictureOf(const QString& text, const QFont& font, const QColor& color, qreal ratio);
    // Records `box` (and the `label` drawn in it) under `name` without drawing
    // anything: a painted button's whole box, so that ListView::clickedPart
    // finds a click anywhere on it.
    void area(const char* name, const QRect& box, const QString& label = {}) {
        keep(name, label, QColor(), box);
    }
    // A rounded panel; no fill when `fill` is invalid, no border when `border` is.
    void panel(const QRectF& box, qreal radius, const QColor& fill, const QColor& border = QColor());
    // The row's card over rect(): the card colour, a shade darker while pressed,
    // a gold border on the current row and a half-gold one under the mouse.
    void card(qreal radius);

    // The width `text` takes on one line in `font`.
    static int textWidth(const QFont& font, const QString& text);
    // `text` as one line: line and paragraph breaks and tabs become spaces.
    static QString oneLine(const QString& text);

    // A row never measures or lays out more than the kit's labels do: no row is
    // that wide, and laying out megabytes of a field froze the list.
    static constexpr qsizetype kShownLength = ::kShownLength;
    static QString shownPart(const QString& text, qsizetype longest = kShownLength) {
        return ::shownPart(text, longest);
    }
    // `text` as one line, split where its first line of `width` ends (at a word
    // boundary): the first line and the rest, both trimmed.
    static std::pair<QString, QString> firstLine(const QString& text, const QFont& font, int width);

private:
    void keep(const char* name, const QString& text, const QColor& color, const QRect& rect);

    QPainter& m_painter;
    QRect m_rect;
    const QWidget& m_view;
    AppColorsData m_colors;
    State m_state;
    Recording* m_recording;
};
