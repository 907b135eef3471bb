#pragma once

#include <QStringView>

// A character that separates words or lines: a blank, a tab, a line or
// paragraph separator, a control that ends a line (U+0085 included).
bool separatesWords(char32_t c);
// Nothing a reader sees: controls (C0, C1), format characters (zero-width
// ones, the byte order mark, direction controls), the default-ignorable code
// points and a code point that is no character (a lone surrogate included).
bool isInvisible(char32_t c);
// Whether `text` shows nothing: only blanks, line breaks and invisible
// characters, or empty. A name pasted as a zero-width space is as blank as
// spaces.
bool showsNothing(QStringView text);
