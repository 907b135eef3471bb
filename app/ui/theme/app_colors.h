#pragma once

#include <QColor>

class QWidget;

// The eleven colours every screen draws with. A theme carries one set; during a
// theme change the applied set is interpolated between the two.
struct AppColorsData {
    QColor background; // page background
    QColor surface;    // raised areas, input fills
    QColor card;       // cards, dialogs, bottom sheets
    QColor border;     // borders, dividers, drag handles
    QColor textPrimary;
    QColor textMuted; // secondary text, hints
    QColor gold;      // accent: buttons, selection, icons
    QColor success;
    QColor warning;
    QColor error;
    QColor info;

    static const AppColorsData& darkSet();
    static const AppColorsData& lightSet();

    // Field by field linear interpolation towards `other` at fraction t; with no
    // other palette this one is returned unchanged.
    AppColorsData lerp(const AppColorsData* other, double t) const;
    AppColorsData lerp(const AppColorsData& other, double t) const { return lerp(&other, t); }

    bool operator==(const AppColorsData&) const = default;
};

// Linear interpolation of each ARGB channel, truncated to whole values.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// Access to the palette. `of` answers the palette of the theme currently
// applied to the application (interpolated while a theme change runs); the
// static getters follow the process-wide dark flag and need no widget.
class AppColors {
public:
    static AppColorsData of(const QWidget* widget = nullptr);

    static bool globalDark();
    static void setGlobalDark(bool dark);

    static QColor background();
    static QColor card();
    static QColor border();
    static QColor textPrimary();
    static QColor textMuted();
    static QColor gold();
    static QColor success();
    static QColor warning();
    static QColor error();
    static QColor info();

private:
    static const AppColorsData& current();
};
