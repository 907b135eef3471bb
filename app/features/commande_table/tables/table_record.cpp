/*
 * Reads single fields of a table's JSON object, turning a missing one into an empty string, 0 or
 * the "Libre" state.
 */
#include "features/commande_table/tables/table_record.h"

#include "core/format/bidi_text.h"
#include "core/json/json_text.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace table_record {

QString numero(const QJsonObject& table) {
    const QJsonValue value = table.value(u"numero"_s);
    if (value.isUndefined() || value.isNull())
        return {};
    return json_text::plain(value);
}

QString label(const QString& numero) {
    return u"Table "_s + isolated(numero);
}

int commandesActives(const QJsonObject& table) {
    const QJsonValue value = table.value(u"commandesActives"_s);
    if (!value.isDouble())
        return 0;
    const double n = value.toDouble();
    // The range is tested before the cast, which is undefined for a double an int cannot hold: 3.0
    // gives 3, while 2.5 and 3e9 give 0.
    if (n != std::floor(n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(n);
}

QString menuUrl(const QJsonObject& table) {
    return table.value(u"menuUrl"_s).toString();
}

Status status(const QJsonObject& table) {
    const QString statut = table.value(u"statut"_s).toString();
    if (statut == "OCCUPEE"_L1)
        return {u"Occupée"_s, &AppColorsData::warning};
    if (statut == "ADDITION"_L1)
        return {u"Addition"_s, &AppColorsData::error};
    // A missing or unknown "statut" also ends here. The colour is a pointer to member, resolved
    // against whichever palette it is applied to.
    return {u"Libre"_s, &AppColorsData::success};
}

} // namespace table_record
