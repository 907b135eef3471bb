/*
 * Builds a flat icon button from an icon-font glyph, with the tooltip doubling as the accessible
 * name for screen readers.
 */
#include "features/reservations/screens/bar_action.h"

#include "ui/theme/app_fonts.h"

#include <QToolButton>

QToolButton* barAction(char32_t icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFont(materialIconFont(24));
    button->setText(materialIcon(icon));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}
