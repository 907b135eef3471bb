#pragma once

#include "core/api/api_client.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A host's promotion as the backend lists it (a string-keyed map), what its
// row shows, and the body that publishes a new one.
namespace promotion {

QString id(const QJsonObject& promotion);
bool live(const QJsonObject& promotion);
bool active(const QJsonObject& promotion);
bool editable(const QJsonObject& promotion);
// "En cours", "Terminée" or "Suspendue".
QString statusLabel(const QJsonObject& promotion);
// The menu's entry for the state: "Suspendre", "Réactiver", or none.
std::optional<QString> toggleLabel(const QJsonObject& promotion);
// "Fin le <date>", or "<countdown> · fin le <date>" while running.
QString endText(const QJsonObject& promotion);
QString text(const QJsonObject& map, const char* key);
QString views(const QJsonObject& promotion);

// Where promotions are published and listed.
inline constexpr auto kPath = "/host/promotions";
// The query of the list the screen reads ("app": "event").
QueryParams listQuery();
// That read as the client names it: it shows a publication whose answer was lost.
QString listRead();

// The list's answer (GET "/host/promotions?app=event") split in three; a
// missing or null entry is empty, another value than a list is a FormatError.
struct Lists {
    QList<QJsonObject> items;
    QList<QJsonObject> targets;
    QStringList titles;
};
Lists lists(const QJsonObject& answer);

// A target's entry: "<label>[ — <zone>][ (masqué sur Tavikplace)]", and its value "<type>:<id>".
QString targetLabel(const QJsonObject& target);
QString targetKey(const QJsonObject& target);
// The first title offered: "Offre week-end" when offered, else the first, else "Offre spéciale".
QString defaultTitle(const QStringList& titles);

// The form's choices.
struct Draft {
    QString target; // "<type>:<id>"
    QString title;
    QString discount;
    QString conditions;
    QDate end;
};
// "−<n> % · <title> (<conditions>)", each part only when it applies.
QString preview(const Draft& draft);
// POST "/host/promotions"'s body.
QJsonObject body(const Draft& draft);

} // namespace promotion

namespace promotions_screen {
// An ISO-8601 date-time as "d MMM y" in French, local time; empty when it does not read as one.
QString _date(const QJsonValue& value);
} // namespace promotions_screen
