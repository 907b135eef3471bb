#pragma once

#include "ui/kit/shown_part.h"
#include "ui/theme/app_theme.h"

#include <QString>

class QLabel;
class QWidget;

// Labels of the kit. Their text is always plain: Qt guesses rich text for a
// label by default, which would let a name from the data ("<img src=...>",
// "<span style=...>") show a local image or restyle the screen.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);
// They lay out at most shownPart of their text.
// A plain, word-wrapped label in one of the theme's text styles.
QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);
// A heading inside a form or a sheet: `text` in `style`, bold, its letters spaced.
QLabel* spacedHeading(const QString& text, TextStyle style);
