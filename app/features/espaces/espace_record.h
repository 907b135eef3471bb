#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A space as the backend sends it (GET "/event/espaces"): a string-keyed JSON
// map read key by key with a default. Pickers use only "id" and "nom".
namespace espace_record {

QString id(const QJsonObject& espace);
// The name, or `fallback` when absent.
QString nom(const QJsonObject& espace, const QString& fallback = QStringLiteral("?"));
// "tavik" for a marketplace listing; any other value, or none, is a management space.
bool isListing(const QJsonObject& espace);

} // namespace espace_record
