#pragma once

#include <QJsonObject>
#include <QString>

// A space as the backend sends it (GET "/event/espaces"), read leniently by its
// field table: an absent key, or one of another kind, reads as the default here.
// Pickers use only the id and the name.
struct EspaceRecord {
    QString id;                        // a number reads as its digits
    QString nom = QStringLiteral("?"); // "?" when absent
    QString canal;

    // "tavik" for a marketplace listing; any other value, or none, is a management space.
    bool isListing() const { return canal == QLatin1String("tavik"); }

    static EspaceRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const EspaceRecord&) const = default;
};
