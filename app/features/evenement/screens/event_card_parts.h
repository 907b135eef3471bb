#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class RowCanvas;

// What the staff and supplier cards paint alike.
namespace event_card_parts {

constexpr int kPad = 14, kTile = 44;

struct Frame {
    QRect inner;    // the card less its padding
    QRect tile;     // the coloured icon tile at the left
    QRect trailing; // the icon at the right
    int textLeft;   // where the texts start, right of the tile
    int textWidth;  // up to the trailing icon
};

// The card's panel (gold-edged when hovered or focused), the tile of `icon` in
// `colour` on the same colour at `tileAlpha`, and `trailingIcon` at the right.
Frame paintFrame(RowCanvas& canvas, char32_t icon, const QColor& colour, qreal tileAlpha,
                 char32_t trailingIcon, int trailingBox);

// A chip of `label` (named `chipName`) in `colour` from `left` (at most half of `width`), then the
// status icon and text after it, all `height` high at `top`.
void paintChipAndStatus(RowCanvas& canvas, const char* chipName, int left, int top, int width, int height,
                        const QFont& font, const QString& label, const QColor& colour, qreal chipAlpha,
                        char32_t statusIcon, const QString& statusText, const QColor& statusColour);

} // namespace event_card_parts
