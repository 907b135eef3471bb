#pragma once

#include "ui/kit/shown_part.h"
#include "ui/theme/app_theme.h"

#include <QString>
#include <QStringList>

class QAbstractButton;
class QFont;
class QFontMetrics;
class QLabel;
class QWidget;

// shownPart of `text` on at most `most` lines `width` pixels wide in `font`,
// as word wrapping fills them (a run without spaces cut anywhere); the last
// line takes the rest, cut with an ellipsis.
// `text` in one line of at most `width` pixels in `metrics`'s font, cut on the
// right with an ellipsis where the text was cut (endedWithEllipsis).
QString elidedWithin(const QString& text, const QFontMetrics& metrics, int width);
QStringList linesWithin(const QString& text, const QFont& font, int width, int most);
// `label` shows `text` on at most `most` lines of its width (linesWithin),
// again whenever that width changes; its own width then never depends on the text.
void showInLines(QLabel* label, const QString& text, int most);
// `button` shows `text` on one line of its width, cut with an ellipsis (the
// whole text then its tooltip), again whenever that width changes; its own
// width then never depends on the text.
void showOnOneLine(QAbstractButton* button, const QString& text);

// Labels of the kit. Their text is always plain: Qt guesses rich text for a
// label by default, which would let a name from the data ("<img src=...>",
// "<span style=...>") show a local image or restyle the screen.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);
// They lay out at most shownPart of their text.
// A plain, word-wrapped label in one of the theme's text styles.
QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);
// A heading inside a form or a sheet: `text` in `style`, bold, its letters spaced.
QLabel* spacedHeading(const QString& text, TextStyle style);
