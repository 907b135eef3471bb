#pragma once

#include <QString>

// The most characters of one text that a label, a row or a card lays out: no
// screen is that wide, and laying out the megabytes of a broken field froze the
// window for minutes.
inline constexpr qsizetype kShownLength = 4096;
// The start of `text` that holds at most `longest` UTF-16 units, cut on the
// last grapheme boundary within them: never inside a surrogate pair, a
// combining sequence, an emoji with its modifier or a flag. `text` itself
// when it fits.
QString wholeCharactersWithin(const QString& text, qsizetype longest);
// `text` as far as a label or a row shows it: whole up to `longest` characters,
// else cut on the last grapheme boundary within them (never inside a surrogate
// pair, a combining sequence or a flag) and ended with an ellipsis where it
// was cut (endedWithEllipsis).
QString shownPart(const QString& text, qsizetype longest = kShownLength);
