/*
 * Holds the dark and light palettes, blends one set into another, and answers colour lookups by
 * two paths. The static getters read the palette that g_dark selects, while of() prefers the set
 * AppTheme has applied, so the two can differ while a theme change runs. Flipping the flag
 * repaints nothing by itself.
 */
#include "ui/theme/app_colors.h"

#include "ui/theme/app_theme.h"

#include <algorithm>
#include <cmath>

namespace {

bool g_dark = true;

QColor argb(quint32 value) {
    // fromRgba keeps the top byte as alpha, which QColor's plain QRgb constructor would ignore.
    return QColor::fromRgba(value);
}

int lerpChannel(int a, int b, double t) {
    // Truncation towards zero, as the toolkit's colour interpolation does.
    const double v = a + (b - a) * t;
    // From 10 to 245 at t 0.5 the value is 127.5, stored as 127; the clamp keeps a t outside 0 to
    // 1 within the channel range.
    return std::clamp(static_cast<int>(std::trunc(v)), 0, 255);
}

} // namespace

const AppColorsData& AppColorsData::darkSet() {
    // The values fill the struct in declaration order, background first and info last, so
    // reordering the fields would silently swap colours.
    static const AppColorsData set{
        argb(0xFF0A0A0F), argb(0xFF14141C), argb(0xFF1A1A24), argb(0xFF2A2A35),
        argb(0xFFF5F5F7), argb(0xFF8A8A95), argb(0xFFFF6600), argb(0xFF4ADE80),
        argb(0xFFF59E0B), argb(0xFFEF4444), argb(0xFF60A5FA),
    };
    return set;
}

const AppColorsData& AppColorsData::lightSet() {
    static const AppColorsData set{
        argb(0xFFF5F5F7), argb(0xFFFFFFFF), argb(0xFFFFFFFF), argb(0xFFE5E5EA),
        argb(0xFF0A0A0F), argb(0xFF666680), argb(0xFFFF6600), argb(0xFF16A34A),
        argb(0xFFD97706), argb(0xFFDC2626), argb(0xFF2563EB),
    };
    return set;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

AppColorsData AppColorsData::lerp(const AppColorsData* other, double t) const {
    if (!other)
        return *this;
    const AppColorsData& o = *other;
    return AppColorsData{
        lerpColor(background, o.background, t),
        lerpColor(surface, o.surface, t),
        lerpColor(card, o.card, t),
        lerpColor(border, o.border, t),
        lerpColor(textPrimary, o.textPrimary, t),
        lerpColor(textMuted, o.textMuted, t),
        lerpColor(gold, o.gold, t),
        lerpColor(success, o.success, t),
        lerpColor(warning, o.warning, t),
        lerpColor(error, o.error, t),
        lerpColor(info, o.info, t),
    };
}

// The widget is ignored: one palette serves the whole application. The flag decides only while no
// colours have been applied.
AppColorsData AppColors::of(const QWidget*) {
    if (auto applied = AppTheme::appliedColors())
        return *applied;
    return current();
}

bool AppColors::globalDark() {
    return g_dark;
}
void AppColors::setGlobalDark(bool dark) {
    g_dark = dark;
}

const AppColorsData& AppColors::current() {
    return g_dark ? AppColorsData::darkSet() : AppColorsData::lightSet();
}

QColor AppColors::background() {
    return current().background;
}
QColor AppColors::card() {
    return current().card;
}
QColor AppColors::border() {
    return current().border;
}
QColor AppColors::textPrimary() {
    return current().textPrimary;
}
QColor AppColors::textMuted() {
    return current().textMuted;
}
QColor AppColors::gold() {
    return current().gold;
}
QColor AppColors::success() {
    return current().success;
}
QColor AppColors::warning() {
    return current().warning;
}
QColor AppColors::error() {
    return current().error;
}
QColor AppColors::info() {
    return current().info;
}
