#include "features/reservations/reservation_record.h"

#include "core/json/json_text.h"

#include <QJsonValue>
#include <QLocale>
#include <cmath>
#include <limits>

namespace reservation_record {

namespace {
constexpr char32_t kEventIcon = 0xe878; // the generic event icon
} // namespace

QString text(const QJsonObject& record, const QString& key, const QString& fallback) {
    const QJsonValue value = record.value(key);
    if (value.isNull() || value.isUndefined())
        return fallback;
    return value.isString() ? value.toString() : json_text::plain(value);
}

double amount(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        // Decimal columns may come as texts.
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return 0;
}

int integer(const QJsonObject& record, const QString& key) {
    const double value = amount(record, key);
    if (value >= std::numeric_limits<int>::max() || value <= std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(value);
}

std::optional<QDateTime> localDateTime(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (!value.isString())
        return std::nullopt;
    QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when.toLocalTime();
}

QJsonObject object(const QJsonObject& record, const QString& key) {
    return record.value(key).toObject();
}

QString statut(const QJsonObject& record) {
    return text(record, QStringLiteral("statut"), QStringLiteral("OPTION"));
}

QJsonObject client(const QJsonObject& record) {
    return object(record, QStringLiteral("client"));
}

QJsonObject espace(const QJsonObject& record) {
    return object(record, QStringLiteral("espace"));
}

int badges(const QJsonObject& record) {
    return integer(object(record, QStringLiteral("_count")), QStringLiteral("badges"));
}

bool isPending(const QJsonObject& record) {
    return record.value(QStringLiteral("_pending")).toBool(false);
}

StatutStyle statutStyle(const QString& statut) {
    if (statut == QLatin1String("OPTION"))
        return {QStringLiteral("Option"), &AppColorsData::warning};
    if (statut == QLatin1String("CONFIRME"))
        return {QStringLiteral("Confirmé"), &AppColorsData::success};
    if (statut == QLatin1String("TERMINE"))
        return {QStringLiteral("Terminé"), &AppColorsData::textMuted};
    if (statut == QLatin1String("ANNULE"))
        return {QStringLiteral("Annulé"), &AppColorsData::error};
    return {statut, &AppColorsData::textMuted};
}

const QList<StatutFilter>& statutFilters() {
    static const QList<StatutFilter> filters{
        {std::nullopt, QStringLiteral("Toutes")},
        {QStringLiteral("OPTION"), QStringLiteral("Option")},
        {QStringLiteral("CONFIRME"), QStringLiteral("Confirmées")},
        {QStringLiteral("TERMINE"), QStringLiteral("Terminées")},
        {QStringLiteral("ANNULE"), QStringLiteral("Annulées")},
    };
    return filters;
}

const QList<TypeEvenement>& typesEvenement() {
    static const QList<TypeEvenement> types{
        {QStringLiteral("mariage"), QStringLiteral("Mariage"), 0xe87d},
        {QStringLiteral("anniversaire"), QStringLiteral("Anniversaire"), 0xe7e9},
        {QStringLiteral("corporate"), QStringLiteral("Corporate"), 0xe0af},
        {QStringLiteral("conference"), QStringLiteral("Conférence"), 0xeb4f},
        {QStringLiteral("bapteme"), QStringLiteral("Baptême"), 0xeb41},
        {QStringLiteral("deuil"), QStringLiteral("Deuil"), 0xe811},
        {QStringLiteral("autre"), QStringLiteral("Autre"), kEventIcon},
    };
    return types;
}

char32_t typeIcon(const QString& key) {
    for (const TypeEvenement& type : typesEvenement())
        if (type.key == key)
            return type.icon;
    return kEventIcon;
}

QString typeLabel(const QString& key) {
    for (const TypeEvenement& type : typesEvenement())
        if (type.key == key)
            return type.label;
    return key;
}

QString formatDay(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when, QStringLiteral("dd MMM yyyy"));
}

} // namespace reservation_record
