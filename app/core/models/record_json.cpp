/*
 * Helpers that read and write single fields of a JSON record. The required readers throw
 * FormatError naming the key, while the optional ones treat a value of the wrong type like an
 * absent one.
 */
#include "core/models/record_json.h"

namespace record_json {

QString requiredString(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (!v.isString())
        throw FormatError(QStringLiteral("champ « %1 » manquant").arg(key).toStdString());
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QString stringOr(const QJsonObject& obj, const QString& key, const QString& fallback) {
    return optionalString(obj, key).value_or(fallback);
}

bool boolOr(const QJsonObject& obj, const QString& key, bool fallback) {
    const QJsonValue v = obj.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

// An id may come as a text or a number, and both give the same text: "12" and 12 both read as
// "12". A fractional number keeps 17 significant digits, enough to tell any two doubles apart.
// Null and undefined give the text "null", a list or an object an empty one.
QString idText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const auto whole = static_cast<qint64>(d);
        return static_cast<double>(whole) == d ? QString::number(whole) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    default:
        return QString();
    }
}

QDateTime requiredDateTime(const QJsonObject& obj, const QString& key) {
    // A missing key already throws in requiredString(), so the error below is only about a text
    // that is not a date.
    const QDateTime when = QDateTime::fromString(requiredString(obj, key), Qt::ISODateWithMs);
    if (!when.isValid())
        throw FormatError(QStringLiteral("date « %1 » illisible").arg(key).toStdString());
    return when;
}

QString localIso(const QDateTime& when) {
    // Converted to local time first, because the written form carries no zone. Its 23 characters
    // are the shape LocalStamps reads without a QDateTime parse.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void putOptional(QJsonObject& obj, const QString& key, const std::optional<QString>& value) {
    if (value)
        obj.insert(key, *value);
}

} // namespace record_json
