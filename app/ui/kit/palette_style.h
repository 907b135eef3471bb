#pragma once

#include "ui/theme/app_colors.h"

#include <QString>
#include <functional>

class QWidget;

// Gives a widget a style sheet computed from the palette, recomputed whenever
// the application's theme changes (the palette or the style sheet), so custom
// colours follow a switch between the dark and light themes. A widget has one
// followed sheet: following another replaces it.
using PaletteSheet = std::function<QString(const AppColorsData&)>;
void followPalette(QWidget* widget, PaletteSheet sheet);
// Computes the widget's followed sheets again now, after a change of what they
// read besides the palette (a property, a state).
void refreshPalette(QWidget* widget);

// Names `frame` and keeps it filled with the surface colour; `border` ends its
// sheet, with %1 standing for the border colour.
void followSurface(QWidget* frame, const QString& name, const QString& border);

// A colour as a style sheet value.
QString cssColor(const QColor& color);
QColor withAlpha(QColor color, double opacity);
// A colour's relative luminance, and how far two colours read apart (1 for
// the same colour, 21 for black on white; a sentence wants 4.5 at least), as
// the web's accessibility guidance measures them.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& one, const QColor& other);
// `colour` darkened until white text on it reads (4.5 to 1): a dark theme's
// pale green or orange would leave a button's white label faint.
QColor underWhiteText(QColor colour);
