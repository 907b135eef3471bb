#pragma once

#include "ui/theme/app_colors.h"

#include <QPalette>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

// One complete theme: its brightness and the palette it carries.
struct AppThemeData {
    bool dark = true;
    std::optional<AppColorsData> colors;
};

// The two themes, turned into what the widgets use: a QPalette and one
// application style sheet built from the palette. Widgets opt into the shared
// looks through dynamic properties:
//   QFrame        card="true"                      card background, border, rounded corners
//   QLabel        textStyle (see setTextStyle)      the theme's text sizes
//   QPushButton   variant="text"|"outlined"|"danger" (default: filled accent)
//   QFrame        appBar="true", title QLabel#appBarTitle
//   QFrame        inlineError="box"|"plain"        a failure shown in a form (its QLabel in the error colour)
//   QLabel        fieldError="true"                 a field's error line
//   QComboBox     placeholderShown="true"          nothing chosen: the placeholder in the muted colour
//   QFrame        panel="brand"|"light"            the sign-in's marketing panel, and a panel that keeps
//                                                  the light palette whatever the theme
class AppTheme {
public:
    static AppThemeData dark();
    static AppThemeData light();

    static QPalette palette(const AppColorsData& colors);
    static QString styleSheet(const AppColorsData& colors, bool dark);

    // Applies the theme to the running application. With a duration the
    // colours move from the applied ones to the new ones over that time.
    static void apply(const AppThemeData& theme, std::chrono::milliseconds duration = {});
    static constexpr std::chrono::milliseconds kTransition{200};

    // Applies the palette at once but holds the style sheet and the text
    // fonts back until applyHeldStyleSheet() or the next apply(): parsing the
    // sheet, styling every widget and reading the system's fonts are the
    // costly part, and a first screen that paints itself from the palette,
    // without text, needs none of them.
    static void applyHoldingStyleSheet(const AppThemeData& theme);
    static void applyHeldStyleSheet();

    // The palette of the applied theme (interpolated while a change runs), or
    // none when no theme with a palette has been applied.
    static std::optional<AppColorsData> appliedColors();
};

enum class TextStyle {
    DisplayMedium,
    HeadlineSmall,
    TitleLarge,
    TitleSmall,
    TitleMedium,
    BodyLarge,
    BodyMedium,
    BodyMuted,
    BodySmall,
    SectionTitle, // a form's section heading, in the accent colour
};

// Gives a label one of the theme's text styles.
void setTextStyle(QWidget* widget, TextStyle style);

// Sets a dynamic property the style sheet selects on, and restyles the widget.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
