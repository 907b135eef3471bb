#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// The kind of an in-app notification; decides its row's icon and colour.
// Stored by the value's name.
enum class NotifType { reservation, devis, pos, prospect, lien, litige, systeme };

namespace notif_type {
QString name(NotifType type);
// The value of exactly that name (case counts); any other name, or none, is systeme.
NotifType fromName(const std::optional<QString>& name);
} // namespace notif_type

// One entry of the device's own feed of important events.
struct AppNotification {
    QString id; // the creation time in microseconds since the epoch, in decimal
    NotifType type = NotifType::systeme;
    QString titre;
    QString message;
    std::optional<QString>
        route; // "reservation:<id>", "devis:<id>", "prospect:<id>", "litige:<id>" or "lien"
    bool lu = false;
    QDateTime createdAt; // local time

    // The same notification marked read: the only change a notification knows.
    AppNotification copyWith() const;

    // Throws FormatError for an object without "id" or "createdAt", a
    // "createdAt" that is not ISO-8601, or a value of another kind than its
    // key holds ("titre" as a number, "lu" as a text...).
    static AppNotification fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const AppNotification&) const = default;
};
