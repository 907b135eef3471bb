#pragma once

#include "ui/theme/app_colors.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// A booking link as the backend lists it (a string-keyed map), and what the
// pages make of it.
namespace booking_link {

QString id(const QJsonObject& link);
// "ACTIVE", "DISABLED", "USED" or the backend's own text; "ACTIVE" when absent.
QString status(const QJsonObject& link);
bool isActive(const QJsonObject& link);
// "Actif", "Utilisé", "Désactivé", else the status itself.
QString statusLabel(const QString& status);
QColor statusColor(const QString& status, const AppColorsData& colors);
// "<n> vue(s)" and "<n> réservation(s)", whole numbers, 0 when absent.
QString viewsText(const QJsonObject& link);
QString bookingsText(const QJsonObject& link);
// "Usage unique" or "Réutilisable".
QString modeLabel(const QJsonObject& link);
// The card's name: "espaceNom", else "Espace".
QString cardName(const QJsonObject& link);
QString url(const QJsonObject& link);
// "espaceNom", else `fallback`.
QString spaceName(const QJsonObject& link, const QString& fallback);
// "espaceNom" isolated, for a sentence, else `fallback` (our own words, which
// run with the sentence).
QString spaceNameIn(const QJsonObject& link, const QString& fallback);
// The text sent to a customer with the link.
QString invitationText(const QJsonObject& link);

// An ISO-8601 date-time as a local day "dd/MM/yyyy"; empty when it does not read as one.
QString localDay(const QJsonValue& value);
// `day` at `time` local time, in UTC, as ISO-8601 text with milliseconds.
QString utcIso(const QDate& day, const QTime& time);

// What the creation form sends.
struct Draft {
    QString espaceId;
    QString mode = QStringLiteral("REUSABLE");
    QString clientNom;
    QString clientTel;
    std::optional<QDate> expiry; // a local day, sent as its midnight in UTC
    bool deposit = false;
    QString depositText; // as typed
};

// The amount typed, "," read as ".", 0 when it does not read as a number.
double depositAmount(const QString& text);
// The first problem that keeps the draft from being sent, empty when none.
QString problem(const Draft& draft);
// POST "/event/booking-links"'s body.
QJsonObject creationBody(const Draft& draft);

} // namespace booking_link
