/*
 * Paints the small coloured chips and buttons of the order cards. Both classes hold a pointer to a
 * member of the theme's colours and look it up at each paint, so a repaint after a theme change
 * picks up the new colour. sizeHint() and paintEvent() measure with the same bold font and must
 * agree on paddings and icon widths, or texts get cut.
 */
#include "features/commande_table/presentation/tone_widgets.h"

#include "ui/kit/palette_style.h"
#include "ui/theme/app_fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont boldFont(const QWidget* widget, int pixelSize) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

} // namespace

ToneChip::ToneChip(const QString& text, ToneField tone, char32_t icon, bool tinted, QWidget* parent)
    : QWidget(parent), m_text(text), m_tone(tone), m_icon(icon), m_tinted(tinted) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Has to match the insets of paintEvent(). A tinted chip with an icon and a text 50 wide asks for
// 20 + 18 + 50 + 2 = 90; painting takes off 20 and 18 and leaves 52, so the text is not elided at
// this size.
QSize ToneChip::sizeHint() const {
    const QFontMetrics metrics(boldFont(this, 12));
    const int pad = m_tinted ? 10 : 0;
    return {2 * pad + (m_icon ? 18 : 0) + metrics.horizontalAdvance(m_text) + 2, metrics.height() + 8};
}

void ToneChip::paintEvent(QPaintEvent*) {
    const QColor colour = AppColors::of(this).*m_tone;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRect box = rect();
    if (m_tinted) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colour, 0.14));
        p.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
        box.adjust(10, 0, -10, 0);
    }
    p.setPen(colour);
    if (m_icon) {
        p.setFont(materialIconFont(14));
        p.drawText(QRect(box.left(), box.top(), 16, box.height()), Qt::AlignCenter, materialIcon(m_icon));
        box.setLeft(box.left() + 18);
    }
    p.setFont(boldFont(this, 12));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, box.width()));
}

ToneButton::ToneButton(const QString& text, ToneField fill, char32_t icon, QWidget* parent)
    : QPushButton(text, parent), m_fill(fill), m_icon(icon) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(32);
}

// The null fill is what paintEvent() tests to draw a border instead of a filled box.
ToneButton* ToneButton::outlined(const QString& text, QWidget* parent) {
    return new ToneButton(text, nullptr, 0, parent);
}

QSize ToneButton::sizeHint() const {
    const QFontMetrics metrics(boldFont(this, 12));
    return {metrics.horizontalAdvance(text()) + (m_icon ? 24 : 0) + 28, 32};
}

void ToneButton::paintEvent(QPaintEvent*) {
    const AppColorsData c = AppColors::of(this);
    const double opacity = isEnabled() ? 1.0 : 0.4;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink;
    if (m_fill) {
        QColor fill = c.*m_fill;
        if (isDown())
            fill = fill.darker(115);
        p.setPen(hasFocus() ? QPen(c.textPrimary, 1) : Qt::NoPen);
        p.setBrush(withAlpha(fill, opacity));
        ink = withAlpha(Qt::white, opacity);
    } else {
        p.setPen(QPen(hasFocus() ? c.gold : c.border, 1));
        p.setBrush(underMouse() ? withAlpha(c.textPrimary, 0.06) : Qt::transparent);
        ink = withAlpha(c.textPrimary, opacity);
    }
    p.drawRoundedRect(box, 8, 8);
    p.setPen(ink);
    QRect content = rect();
    const QFont font = boldFont(this, 12);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    // Centres icon and text as one group. With an icon and a text 50 wide the hint is 102, the
    // centre 50 and x = 50 - 72 / 2 = 14; the text then starts at 36. In a button too narrow for
    // it, the text is elided at the right edge.
    int x = content.center().x() - (textWidth + (m_icon ? 22 : 0)) / 2;
    if (m_icon) {
        p.setFont(materialIconFont(16));
        p.drawText(QRect(x, content.top(), 18, content.height()), Qt::AlignCenter, materialIcon(m_icon));
        x += 22;
    }
    p.setFont(font);
    p.drawText(QRect(x, content.top(), content.right() - x, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, content.right() - x));
}
