#pragma once

#include "ui/theme/app_colors.h"

#include <QWidget>

// One Material icon. Its colour is fixed, or a field of the palette read at
// paint time (so it follows theme changes), or the text colour by default.
class IconLabel : public QWidget {
public:
    using PaletteField = QColor AppColorsData::*;

    IconLabel(char32_t codepoint, int pixelSize, PaletteField field = &AppColorsData::textPrimary,
              QWidget* parent = nullptr);
    IconLabel(char32_t codepoint, int pixelSize, const QColor& color, QWidget* parent = nullptr);

    char32_t codepoint() const { return m_codepoint; }
    void setCodepoint(char32_t codepoint);
    QColor color() const;
    void setColor(const QColor& color);

    QSize sizeHint() const override { return {m_pixelSize, m_pixelSize}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_codepoint;
    int m_pixelSize;
    PaletteField m_field = nullptr;
    QColor m_color;
};
