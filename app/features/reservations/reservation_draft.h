#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

// What the creation form holds, as typed, and the rules that turn it into the
// creation request.
struct ReservationDraft {
    QString espaceId;
    QString clientNom;
    QString clientTelephone;
    QString clientEmail;
    QString typeEvenement;
    QString nomEvenement;
    std::optional<QDateTime> debut;
    std::optional<QDateTime> fin;
    QString nbInvites;
    QString montantTotal;
    QString acompteVerse;
    QString notes;

    // The request body. Optional keys (email, deposit, notes) go only when their
    // field holds any text; their value is the trimmed text. Throws
    // NumberFormatError when a number field does not read as a number.
    QJsonObject creationRequest() const;
    // "Réservation <event name>"
    QString label() const;
    // The banner text when the dates are missing or out of order; none when they pass.
    std::optional<QString> datesProblem() const;
};

class NumberFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace reservation_draft {

// A date-time as the backend takes it: UTC, ISO-8601 with milliseconds and "Z".
QString utcText(const QDateTime& when);
// The end that goes with a newly chosen start: the current end when it is at or
// after the start, else the start plus 8 hours.
QDateTime endForStart(const QDateTime& start, const std::optional<QDateTime>& end);
// The first and last days the date picker offers at `now`: the day of now minus
// 24 hours, and 1 January three years after now's year.
std::pair<QDate, QDate> pickerRange(const QDateTime& now);

} // namespace reservation_draft
