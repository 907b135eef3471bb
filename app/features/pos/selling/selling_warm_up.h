#pragma once

class QWidget;

namespace pos_selling {

// Draws, off screen and once per process, a sample of the selling screen: its
// bars, the search field, the low-stock strip, a chip of each category, tiles
// of every kind (in stock, out of stock, low on stock) whose names, prices and
// stock figures hold the letters and digits products are shown with, and the
// empty cart. The first opening of a till then finds the fonts, glyphs, emoji
// pictures and tile backgrounds it draws ready, and its code already run.
// `window` gives the sample the window's style and size. The sample is drawn a
// part at a time, one part a turn of the event loop, so that a click meanwhile
// waits for one part at most.
void warmUp(QWidget* window);
// Every part of the sample is drawn.
bool warmedUp();

} // namespace pos_selling
