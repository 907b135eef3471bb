#pragma once

#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A reservation as the backend sends it: a string-keyed JSON map. Nothing keeps
// a typed copy; every reader takes the keys it needs with these defaults.
namespace reservation_record {

inline const QString kNone = QStringLiteral("—");

// A text key: `fallback` when absent or null; a number or flag by its plain text.
QString text(const QJsonObject& record, const QString& key, const QString& fallback = kNone);
// An amount: any number, or a text holding one; 0 otherwise.
double amount(const QJsonObject& record, const QString& key);
// A count read as an integer; 0 when absent or unreadable.
int integer(const QJsonObject& record, const QString& key);
// An ISO-8601 date-time key in local time; none when absent or unreadable.
std::optional<QDateTime> localDateTime(const QJsonObject& record, const QString& key);
// A nested object; empty when absent or not an object.
QJsonObject object(const QJsonObject& record, const QString& key);

QString statut(const QJsonObject& record); // "OPTION" when absent
QJsonObject client(const QJsonObject& record);
QJsonObject espace(const QJsonObject& record);
int badges(const QJsonObject& record); // _count.badges
bool isPending(const QJsonObject& record);

struct StatutStyle {
    QString label;
    QColor AppColorsData::*colour;
};
// Label and palette colour of a status; an unknown status shows its own text, muted.
StatutStyle statutStyle(const QString& statut);

// The list's filter chips, in order; a chip without status shows every status.
struct StatutFilter {
    std::optional<QString> statut;
    QString label;
};
const QList<StatutFilter>& statutFilters();

struct TypeEvenement {
    QString key;
    QString label;
    char32_t icon;
};
const QList<TypeEvenement>& typesEvenement();
// The card icon of a type; the generic event icon for any other.
char32_t typeIcon(const QString& key);
// The label of a type; the key itself when it is not a known type.
QString typeLabel(const QString& key);

// "dd MMM yyyy" in French, e.g. "05 juin 2025".
QString formatDay(const QDateTime& when);

} // namespace reservation_record
