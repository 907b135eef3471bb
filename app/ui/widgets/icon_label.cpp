/*
 * Paints a single glyph from the Material icon font, centred in a widget of fixed size. A non-null
 * m_field supplies the colour from the palette at each paint; otherwise m_color does.
 */
#include "ui/widgets/icon_label.h"

#include "ui/theme/app_fonts.h"

#include <QPainter>

IconLabel::IconLabel(char32_t codepoint, int pixelSize, PaletteField field, QWidget* parent)
    : QWidget(parent), m_codepoint(codepoint), m_pixelSize(pixelSize), m_field(field) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IconLabel::IconLabel(char32_t codepoint, int pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), m_codepoint(codepoint), m_pixelSize(pixelSize), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconLabel::setCodepoint(char32_t codepoint) {
    m_codepoint = codepoint;
    update();
}

QColor IconLabel::color() const {
    return m_field ? AppColors::of(this).*m_field : m_color;
}

void IconLabel::setColor(const QColor& color) {
    // color() prefers the palette field, so it has to be cleared before the new colour can show.
    m_field = nullptr;
    m_color = color;
    update();
}

void IconLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(materialIconFont(m_pixelSize));
    p.setPen(color());
    p.drawText(rect(), Qt::AlignCenter, materialIcon(m_codepoint));
}
