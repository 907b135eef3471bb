/*
 * Turns the texts typed in the creation form into the request body, and holds the date rules
 * around it. The two number parsers either return a value or throw, so one bad number means no
 * body at all. The dates are judged apart: creationRequest leaves out a missing date without
 * complaint, so datesProblem has to be asked before sending.
 */
#include "features/reservations/reservation_draft.h"
#include "platform/whole_match.h"

#include <QLocale>
#include <cmath>

namespace {

NumberFormatError invalidNumber(const QString& text) {
    return NumberFormatError(QStringLiteral("Nombre invalide : « %1 »").arg(text).toStdString());
}

// Blank text does not convert and throws like any other non-number. The limit itself is allowed:
// 9007199254740992 passes, 9007199254740993 throws.
qint64 parseInteger(const QString& text) {
    bool ok = false;
    const qint64 value = QLocale::c().toLongLong(text.trimmed(), &ok);
    // Beyond 2^53 a JSON number no longer holds the integer exactly.
    if (!ok || std::llabs(value) > (qint64(1) << 53))
        throw invalidNumber(text.trimmed());
    return value;
}

double parseDecimal(const QString& text) {
    static const QRegularExpression decimal = wholeTextPattern(QStringLiteral("[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = decimal.match(trimmed).hasMatch() ? QLocale::c().toDouble(trimmed, &ok) : 0;
    if (!ok || !std::isfinite(value))
        throw invalidNumber(trimmed);
    return value;
}

} // namespace

QJsonObject ReservationDraft::creationRequest() const {
    QJsonObject body{
        {QStringLiteral("espaceId"), espaceId},
        {QStringLiteral("clientNom"), clientNom.trimmed()},
        {QStringLiteral("clientTelephone"), clientTelephone.trimmed()},
        {QStringLiteral("typeEvenement"), typeEvenement},
        {QStringLiteral("nomEvenement"), nomEvenement.trimmed()},
        {QStringLiteral("nbInvites"), parseInteger(nbInvites)},
        {QStringLiteral("montantTotal"), parseDecimal(montantTotal)},
    };
    if (debut)
        body.insert(QStringLiteral("dateDebut"), reservation_draft::utcText(*debut));
    if (fin)
        body.insert(QStringLiteral("dateFin"), reservation_draft::utcText(*fin));
    if (!clientEmail.isEmpty())
        body.insert(QStringLiteral("clientEmail"), clientEmail.trimmed());
    // Emptiness is tested before trimming: a deposit of spaces only is not skipped, it reaches
    // parseDecimal and throws.
    if (!acompteVerse.isEmpty())
        body.insert(QStringLiteral("acompteVerse"), parseDecimal(acompteVerse));
    if (!notes.isEmpty())
        body.insert(QStringLiteral("notes"), notes.trimmed());
    return body;
}

QString ReservationDraft::label() const {
    return QStringLiteral("Réservation ") + nomEvenement.trimmed();
}

std::optional<QString> ReservationDraft::datesProblem() const {
    if (!debut || !fin)
        return QStringLiteral("Veuillez sélectionner les dates de début et de fin.");
    // An end equal to the start passes, in step with endForStart, which keeps such an end.
    if (*fin < *debut)
        return QStringLiteral("La date de fin doit être après la date de début.");
    return std::nullopt;
}

namespace reservation_draft {

// Converting first is what makes the text end in "Z": 14:30 at UTC+1 becomes 13:30:00.000Z.
QString utcText(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// With a start at 18:00, an end at 17:00 the same day is replaced by 02:00 the next day.
QDateTime endForStart(const QDateTime& start, const std::optional<QDateTime>& end) {
    if (end && *end >= start)
        return *end;
    return start.addSecs(8 * 3600);
}

std::pair<QDate, QDate> pickerRange(const QDateTime& now) {
    return {now.addSecs(-24 * 3600).date(), QDate(now.date().year() + 3, 1, 1)};
}

} // namespace reservation_draft
