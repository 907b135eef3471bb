#include "features/reservations/calendrier.h"

#include "features/reservations/reservation_record.h"

#include <QLocale>

namespace calendrier_screen {

namespace {
constexpr int kMaxDays = 366;
}

DayMap _grouper(const QJsonArray& records, const std::optional<QString>& espaceId) {
    using namespace reservation_record;
    DayMap days;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        if (record.value(QStringLiteral("statut")).toString() == QLatin1String("ANNULE"))
            continue;
        if (espaceId) {
            const QJsonValue id = espace(record).value(QStringLiteral("id"));
            if (id.isUndefined() || id.isNull() ||
                text(espace(record), QStringLiteral("id"), {}) != *espaceId)
                continue;
        }
        const std::optional<QDateTime> debut = localDateTime(record, QStringLiteral("dateDebut"));
        if (!debut)
            continue;
        const QDate first = debut->date();
        const std::optional<QDateTime> fin = localDateTime(record, QStringLiteral("dateFin"));
        const QDate last = fin ? fin->date() : first;
        int placed = 0;
        for (QDate day = first; day <= last && placed < kMaxDays; day = day.addDays(1), ++placed)
            days[day].append(record);
    }
    return days;
}

QColor AppColorsData::*_statutColor(const QJsonObject& record) {
    const QString statut = reservation_record::statut(record);
    if (statut == QLatin1String("OPTION"))
        return &AppColorsData::warning;
    if (statut == QLatin1String("CONFIRME"))
        return &AppColorsData::success;
    return &AppColorsData::textMuted;
}

QString statutLabel(const QJsonObject& record) {
    const QString statut = reservation_record::statut(record);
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

QString horaires(const QJsonObject& record) {
    const std::optional<QDateTime> debut =
        reservation_record::localDateTime(record, QStringLiteral("dateDebut"));
    if (!debut)
        return {};
    QString times = debut->toString(QStringLiteral("HH:mm"));
    if (const std::optional<QDateTime> fin =
            reservation_record::localDateTime(record, QStringLiteral("dateFin")))
        times += QStringLiteral(" – ") + fin->toString(QStringLiteral("HH:mm"));
    return times;
}

} // namespace calendrier_screen
