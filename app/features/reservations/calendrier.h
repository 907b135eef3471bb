#pragma once

#include "features/reservations/reservation_record.h"
#include "ui/theme/app_colors.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What the reservations calendar shows of the records: the days each one
// occupies, its colour, and the texts of the day's list.
namespace calendrier_screen {

// Each local calendar day to the records that occupy it, in list order.
using DayMap = QMap<QDate, QList<ReservationRecord>>;

// Every record but the cancelled ones (and, with a space chosen, those of
// another space or without one) on each day from its start to its end, both
// included, in local time, walking dates (never 24-hour steps), at most 366
// days. Without a start a record is on no day; without an end on its
// start day only; ending before it starts, on none.
DayMap _grouper(const QList<ReservationRecord>& records, const std::optional<QString>& espaceId);

// OPTION (or no status): warning; CONFIRME: success; any other: textMuted.
QColor AppColorsData::*_statutColor(const ReservationRecord& record);
// "Option", "Confirmée", "Terminée", "Annulée", or the status itself.
QString statutLabel(const ReservationRecord& record);
// "Mardi 5 janvier".
QString jourTitre(const QDate& day);
// "Aucun événement", "1 événement", "4 événements".
QString jourCompte(int count);
// "22:00 – 02:00", "22:00" without an end, empty without a start.
QString horaires(const ReservationRecord& record);

} // namespace calendrier_screen
