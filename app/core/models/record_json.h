#pragma once

#include "core/errors.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Reading helpers for string-keyed JSON records.
namespace record_json {

QString requiredString(const QJsonObject& obj, const QString& key);
std::optional<QString> optionalString(const QJsonObject& obj, const QString& key);
QString stringOr(const QJsonObject& obj, const QString& key, const QString& fallback);
bool boolOr(const QJsonObject& obj, const QString& key, bool fallback);
// An id of any JSON type written as text (a number gives its decimal digits).
QString idText(const QJsonValue& value);

QDateTime requiredDateTime(const QJsonObject& obj, const QString& key);
// ISO-8601 of the local date-time, with milliseconds and no zone designator.
QString localIso(const QDateTime& when);

void putOptional(QJsonObject& obj, const QString& key, const std::optional<QString>& value);

} // namespace record_json
