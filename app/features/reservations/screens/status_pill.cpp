/*
 * Draws a status label whose text, fill and outline all derive from one palette colour. It stores
 * which colour to use, not its value, so the sheet can be rebuilt for a new palette.
 */
#include "features/reservations/screens/status_pill.h"

#include "ui/kit/palette_style.h"

using namespace Qt::StringLiterals;

StatusPill::StatusPill(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setObjectName(u"statusPill"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    setFont(small);
    // May run before `setStatus`; the muted default colour makes that valid.
    followPalette(this, [this](const AppColorsData& colors) { return sheet(colors); });
}

void StatusPill::setStatus(const QString& label, QColor AppColorsData::*colour) {
    setText(label);
    m_colour = colour;
    // No palette change accompanies a new status, so the sheet is renewed here.
    setStyleSheet(sheet(AppColors::of(this)));
}

QColor StatusPill::colour() const {
    return AppColors::of(this).*m_colour;
}

QString StatusPill::sheet(const AppColorsData& colors) const {
    const QColor c = colors.*m_colour;
    return u"QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 3px 10px; }"_s
        .arg(cssColor(c), cssColor(withAlpha(c, 0.12)), cssColor(withAlpha(c, 0.40)));
}
