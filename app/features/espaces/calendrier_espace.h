#pragma once

#include "core/providers/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <tuple>

// One month of a space's occupation, as GET "/event/espaces/<id>/calendrier"
// answers it: its reservations and its blocked ranges touching the month.
struct CalendrierMois {
    struct Entry {
        std::optional<QString> dateDebut;
        std::optional<QString> dateFin;
    };
    QList<Entry> reservations;
    QList<Entry> blocages;
};

namespace calendrier_espace {

// (space id, year, month 1..12)
using Key = std::tuple<QString, int, int>;

// The day numbers of `month` covered by the entries: each entry's dates are
// read as ISO-8601 (UTC turned local) and walked date by date, both ends
// included, so a change of daylight-saving time neither drops nor repeats a
// day. Entries without both dates, or that do not parse, are skipped.
QSet<int> days(const QList<CalendrierMois::Entry>& entries, int year, int month);

// "Décembre 2026": the month's French name with a capital, and the year.
QString monthTitle(int year, int month);

// The body that blocks [first, last]: the first day at 00:00 and the last at
// 23:59, local time, as UTC ISO-8601 texts with milliseconds; the reason
// trimmed, "Bloqué" when empty.
QJsonObject blocageBody(const QDate& first, const QDate& last, const QString& motif);

// Blocks [first, last] of the space. The calendar of each month it touches
// lists it: such a read ends the key of a blocking whose answer was lost.
QCoro::Task<> bloquer(QString espaceId, QDate first, QDate last, QString motif);

} // namespace calendrier_espace

extern const FutureProviderFamily<CalendrierMois, calendrier_espace::Key> calendrierProvider;
