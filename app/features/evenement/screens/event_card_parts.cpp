/*
 * Paints the skeleton that two kinds of card have in common, on the RowCanvas it is given. One
 * function draws the panel with both icons and returns the rectangles it used, so the caller can
 * place its own texts between them. The other draws a line of chip and status within a left edge
 * and width, which the frame's text area can supply.
 */
#include "features/evenement/screens/event_card_parts.h"

#include "ui/kit/palette_style.h"
#include "ui/list/row_canvas.h"

#include <algorithm>

namespace event_card_parts {

Frame paintFrame(RowCanvas& canvas, char32_t icon, const QColor& colour, qreal tileAlpha,
                 char32_t trailingIcon, int trailingBox) {
    const AppColorsData& c = canvas.colors();
    const QRect card = canvas.rect();
    canvas.panel(card, 14, c.card, canvas.state().hovered || canvas.state().focused ? c.gold : c.border);
    Frame f;
    f.inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    f.tile = QRect(f.inner.left(), f.inner.top() + (f.inner.height() - kTile) / 2, kTile, kTile);
    canvas.panel(f.tile, 12, withAlpha(colour, tileAlpha));
    canvas.icon("", f.tile, icon, 24, colour);
    // QRect::right() is the last pixel inside, so this box ends one pixel short of the inner edge.
    f.trailing = QRect(f.inner.right() - trailingBox, f.inner.top() + (f.inner.height() - trailingBox) / 2,
                       trailingBox, trailingBox);
    canvas.icon("", f.trailing, trailingIcon, 22, c.textMuted);
    f.textLeft = f.tile.right() + 13;
    // Held at zero, since a narrow card would otherwise give the texts a negative width.
    f.textWidth = std::max(0, f.trailing.left() - 8 - f.textLeft);
    return f;
}

void paintChipAndStatus(RowCanvas& canvas, const char* chipName, int left, int top, int width, int height,
                        const QFont& font, const QString& label, const QColor& colour, qreal chipAlpha,
                        char32_t statusIcon, const QString& statusText, const QColor& statusColour) {
    // A 60 pixel label asks for 76 with its padding, but gets 70 when the width is 140.
    const int chipWidth = std::min(RowCanvas::textWidth(font, label) + 16, width / 2);
    const QRect chip(left, top, chipWidth, height);
    canvas.panel(chip, 8, withAlpha(colour, chipAlpha));
    canvas.text(chipName, chip.adjusted(8, 0, -8, 0), label, font, colour, Qt::AlignCenter);
    const int iconLeft = chip.right() + 9;
    canvas.icon("", QRect(iconLeft, top + (height - 14) / 2, 14, 14), statusIcon, 14, statusColour);
    canvas.text("statut", QRect(iconLeft + 18, top, std::max(0, left + width - iconLeft - 18), height),
                statusText, font, statusColour);
}

} // namespace event_card_parts
