#pragma once

#include "features/devis/devis.h"
#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QString>

// How quotes read on screen and on paper.
namespace devis_display {

// The status a quote shows: "Expiré" in the warning colour for an expired
// quote, else its status label in the status colour.
struct Shown {
    QString label;
    QColor AppColorsData::*colour = &AppColorsData::textMuted;
};
Shown shownStatut(const Devis& devis, const QDateTime& now);
QColor AppColorsData::*statutColour(DevisStatut statut);

// The label of an event type, or the key itself for a type outside the table.
QString typeLabel(const QString& key);

// A quantity as the form reads it, the French way: "2", "1,5", "1,25".
QString quantite(double value);
// A number rounded to a whole one, halves away from zero: 12.4 → "12", 12.5 → "13"
// (deposit percentages, unit prices in the form).
QString entier(double value);

} // namespace devis_display
