#pragma once

#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace reservation_record {
inline const QString kNone = QStringLiteral("—");
} // namespace reservation_record

// A reservation as the list shows it, read from the backend's record (GET
// "/event/reservations") by its field table. What the backend sends is read
// leniently: an absent key, or one of another kind, reads as the default here.
struct ReservationRecord {
    QString id;
    QString reference = reservation_record::kNone;
    QString statut = QStringLiteral("OPTION");
    QString typeEvenement;
    QString nomEvenement = reservation_record::kNone;
    QString clientNom = reservation_record::kNone; // "client"."nom"
    QString espaceNom = reservation_record::kNone; // "espace"."nom"
    std::optional<QString> espaceId;               // "espace"."id"
    std::optional<QDateTime> dateDebut;            // in local time
    std::optional<QDateTime> dateFin;              // in local time
    int nbInvites = 0;
    double montantTotal = 0; // a number, or a text holding one
    int badges = 0;          // "_count"."badges"
    bool pending = false;    // "_pending": a queued creation, not yet sent

    static ReservationRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ReservationRecord&) const = default;
};

namespace reservation_record {

struct StatutStyle {
    QString label;
    QColor AppColorsData::*colour;
};
// Label and palette colour of a status; an unknown status shows its own text, muted.
StatutStyle statutStyle(const QString& statut);
// A reservation's "statut" once cancelled.
inline const QString kStatutAnnule = QStringLiteral("ANNULE");

// The list's filter chips, in order; a chip without status shows every status.
struct StatutFilter {
    std::optional<QString> statut;
    QString label;
};
const QList<StatutFilter>& statutFilters();

struct TypeEvenement {
    QString key;
    QString label;
    char32_t icon;
};
const QList<TypeEvenement>& typesEvenement();
// The card icon of a type; the generic event icon for any other.
char32_t typeIcon(const QString& key);
// The label of a type; the key itself when it is not a known type.
QString typeLabel(const QString& key);

// "dd MMM yyyy" in French, e.g. "05 juin 2025".
QString formatDay(const QDateTime& when);

// A reservation made from a quote records as paid only what "Paiements"
// records; the quote's deposit, asked for, goes into its notes as this text
// ("Acompte demandé : 533 111 FCFA").
QString acompteDemandeNote(double amount);
// The notes of a reservation made from the quote `reference`: "Créé depuis le
// devis <reference>", then " · " and acompteDemandeNote(asked) when one is asked.
QString fromQuoteNotes(const QString& reference, double asked);
// The deposit the first line of the notes of `record` asks for, when that line
// is the one fromQuoteNotes wrote; none otherwise.
std::optional<double> acompteDemande(const QJsonObject& record);
// `record` as its contract reads it: with "acompteDemande" when its notes name one.
QJsonObject withAcompteDemande(QJsonObject record);

// What `paid` leaves of `total`: the amount left to pay, or the amount paid
// beyond the total, owed back to the client. Total = paid - over + due, one of
// the two at least being zero, on every screen and document that shows them.
struct Balance {
    double due = 0;
    double over = 0;
};
Balance balance(double total, double paid);
// The caption of the amount paid beyond the total.
inline const QString kTropPercu = QStringLiteral("Trop-perçu");

} // namespace reservation_record
