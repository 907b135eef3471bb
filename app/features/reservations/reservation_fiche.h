#pragma once

#include "features/reservations/reservation_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct Paiement;

// One reservation as its detail page shows it, read from the backend's full
// record (GET "/event/reservations/<id>") by its field table. Read leniently:
// an absent key, or one of another kind, reads as the default here. The
// documents and the export sheet keep reading the record itself.
struct ReservationFiche {
    QString id;
    std::optional<QString> reference;
    QString statut = QStringLiteral("OPTION");
    std::optional<QString> typeEvenement;
    std::optional<QString> nomEvenement;
    int nbInvites = 0;
    std::optional<QDateTime> dateDebut; // in local time
    std::optional<QDateTime> dateFin;   // in local time
    std::optional<QString> notes;
    std::optional<QString> clientNom;
    std::optional<QString> clientTelephone;
    std::optional<QString> clientEmail;
    std::optional<QString> espaceNom;
    std::optional<QString> espaceCommune;
    double montantTotal = 0;
    double acompteVerse = 0;
    double cautionVersee = 0;

    static ReservationFiche fromJson(const QJsonObject& json);
    // The record's "transactions" that are objects, in order.
    static QList<Paiement> paiements(const QJsonObject& json);
};

// One payment of a reservation, as its history lists it.
struct Paiement {
    QString libelle = reservation_record::kNone;
    double montant = 0;
    std::optional<QString> modePaiement;
    std::optional<QDateTime> datePaiement; // in local time
    std::optional<QDateTime> createdAt;    // in local time

    static Paiement fromJson(const QJsonObject& json);
    // When it was paid, as the history shows it: datePaiement, else createdAt.
    std::optional<QDateTime> moment() const { return datePaiement ? datePaiement : createdAt; }
    bool operator==(const Paiement&) const = default;
};
