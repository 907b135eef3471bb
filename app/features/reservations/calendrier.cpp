/*
 * Turns reservation records into what the calendar shows: _grouper spreads each record over the
 * days it covers, and the other functions derive a colour or a French text from their arguments
 * alone. Nothing is kept between calls. Statuses are compared as exact codes, so an unknown one
 * falls through to a default instead of failing.
 */
#include "features/reservations/calendrier.h"

#include <QLocale>

namespace calendrier_screen {

namespace {
// Bounds the walk over one record's days, so a far-off end cannot fill the map without limit.
constexpr int kMaxDays = 366;
}

DayMap _grouper(const QList<ReservationRecord>& records, const std::optional<QString>& espaceId) {
    DayMap days;
    for (const ReservationRecord& record : records) {
        if (record.statut == QLatin1String("ANNULE"))
            continue;
        if (espaceId && record.espaceId != espaceId)
            continue;
        if (!record.dateDebut)
            continue;
        const QDate first = record.dateDebut->date();
        const QDate last = record.dateFin ? record.dateFin->date() : first;
        int placed = 0;
        // From 30 January to 2 February a record lands on four days; a last day before the first
        // ends the loop at once.
        for (QDate day = first; day <= last && placed < kMaxDays; day = day.addDays(1), ++placed)
            days[day].append(record);
    }
    return days;
}

// Returns a member pointer, not a colour: the caller resolves it against the palette it holds.
QColor AppColorsData::*_statutColor(const ReservationRecord& record) {
    const QString& statut = record.statut;
    if (statut == QLatin1String("OPTION"))
        return &AppColorsData::warning;
    if (statut == QLatin1String("CONFIRME"))
        return &AppColorsData::success;
    return &AppColorsData::textMuted;
}

QString statutLabel(const ReservationRecord& record) {
    const QString& statut = record.statut;
    if (statut == QLatin1String("OPTION"))
        return QStringLiteral("Option");
    if (statut == QLatin1String("CONFIRME"))
        return QStringLiteral("Confirmée");
    if (statut == QLatin1String("TERMINE"))
        return QStringLiteral("Terminée");
    if (statut == QLatin1String("ANNULE"))
        return QStringLiteral("Annulée");
    return statut;
}

QString jourTitre(const QDate& day) {
    QString title = QLocale(QLocale::French, QLocale::France).toString(day, QStringLiteral("dddd d MMMM"));
    // French day names start in lower case, hence the raised letter; an invalid date gives an
    // empty text, which has no first character to change.
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

QString jourCompte(int count) {
    if (count == 0)
        return QStringLiteral("Aucun événement");
    return QString::number(count) + QStringLiteral(" événement") +
           (count >= 2 ? QStringLiteral("s") : QString());
}

// Only clock times are written, so an end on a later day looks the same as one on the start day.
QString horaires(const ReservationRecord& record) {
    if (!record.dateDebut)
        return {};
    QString times = record.dateDebut->toString(QStringLiteral("HH:mm"));
    if (record.dateFin)
        times += QStringLiteral(" – ") + record.dateFin->toString(QStringLiteral("HH:mm"));
    return times;
}

} // namespace calendrier_screen
