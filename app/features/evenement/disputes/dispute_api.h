#pragma once

#include "ui/theme/app_colors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <exception>

// The host's side of the marketplace's customer disputes. Ids go into the
// path as one encoded segment; an empty id is refused before any request.
namespace dispute_api {

// GET "/host/disputes?status=<filter>": the answer's "items" (none: empty).
// An answer that is not an object, or whose "items" is not a list, is a FormatError.
QCoro::Task<QJsonArray> lister(QString status);
// GET "/host/disputes/<id>"; an answer that is not an object is a FormatError.
QCoro::Task<QJsonObject> lire(QString id);
// POST "/host/disputes/<id>/messages" {"body", "files"}, 60 s to answer.
QCoro::Task<> repondre(QString id, QString body, QStringList files);

// The type of the bytes as they are sent: "image/png" for PNG bytes,
// otherwise "image/jpeg" (what the picker writes).
QString mimeOf(const QByteArray& bytes);
// "data:<type>;base64,<bytes>".
QString dataUrl(const QByteArray& bytes);

// A backend refusal's message; "Connexion impossible. Réessayez." for anything else.
QString failureText(std::exception_ptr error);
// "<word> : " and failureText(), as failureLine() words it (a write whose outcome
// is unknown is said so, never as failed).
QString failureLine(const QString& word, std::exception_ptr error);

// The colour of a status pill.
QColor AppColorsData::*statusColour(const QString& status);

} // namespace dispute_api

namespace disputes_screen {
// An ISO-8601 value in local time as "d MMM y · HH:mm" (fr_FR), or "d MMM y"
// without the time; empty when absent or unreadable.
QString _fmt(const QJsonValue& value, bool withTime = true);
// "<amount> FCFA".
QString amount(const QJsonValue& value);
} // namespace disputes_screen
