#include "features/espaces/espace_record.h"

#include "core/json/json_text.h"

namespace espace_record {

QString id(const QJsonObject& espace) {
    // Identifiers may be numbers on some backends; read them as their digits.
    const QJsonValue value = espace.value(QStringLiteral("id"));
    if (value.isDouble())
        return json_text::plain(value);
    return value.toString();
}

QString nom(const QJsonObject& espace, const QString& fallback) {
    const QJsonValue value = espace.value(QStringLiteral("nom"));
    return value.isString() ? value.toString() : fallback;
}

bool isListing(const QJsonObject& espace) {
    return espace.value(QStringLiteral("canal")).toString() == QLatin1String("tavik");
}

} // namespace espace_record
