#pragma once

#include "ui/theme/app_colors.h"

#include <QJsonObject>
#include <QString>

// How the table pages read a table record of the menu's backend.
namespace table_record {

// `numero` by its text form ("3" for 3 and 3.0); empty when absent.
QString numero(const QJsonObject& table);
// "Table <numero>", the number isolated: a table named by the menu's owner
// keeps its marks to itself.
QString label(const QString& numero);
// `commandesActives`; 0 when absent or not a whole number an int holds.
int commandesActives(const QJsonObject& table);
// `menuUrl`, empty when absent.
QString menuUrl(const QJsonObject& table);

struct Status {
    QString label;
    QColor AppColorsData::*colour;
};
// "Occupée", "Addition", else "Libre".
Status status(const QJsonObject& table);

} // namespace table_record
