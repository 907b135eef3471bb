#pragma once

#include "core/device_data/stored_list_writer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// One line of a quote.
struct LigneDevis {
    QString designation;
    double quantite = 1;
    double prixUnitaire = 0; // FCFA

    // Quantity × unit price in whole FCFA, halves away from zero: 1.5 × 1 001 gives 1 502.
    double montant() const;
    static LigneDevis fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const LigneDevis&) const = default;
};

// In the order of the list's filter chips.
enum class DevisStatut { brouillon, envoye, signe, refuse, converti };

namespace devis_statut {
QString name(DevisStatut statut);
std::optional<DevisStatut> fromName(const QString& name);
} // namespace devis_statut

// The display label of each status, in the order of DevisStatut.
QList<std::pair<DevisStatut, QString>> devisStatutLabels();
QString devisStatutLabel(DevisStatut statut);

// The event types of quotes and prospects: key and label, in display order.
QList<std::pair<QString, QString>> typeEvenementLabels();

inline const QString kDevisConditionsDefaut = QStringLiteral(
    "Ce devis est valable pour la durée indiquée ci-dessus. La réservation est confirmée à réception "
    "de l'acompte. Le solde est dû au plus tard le jour de l'événement.");

// Said of a quote whose end comes before its start, in the form and at conversion.
inline const QString kFinAvantDebut = QStringLiteral("La fin doit suivre le début");

// A quote kept on the device. Never changed in place: copyWith gives the changed copy.
struct Devis {
    QString id; // creation time in microseconds since the epoch
    QString reference;
    QString clientNom;
    QString clientTel;
    QString clientEmail;
    std::optional<QString> espaceId;
    std::optional<QString> espaceNom;
    QString typeEvenement = QStringLiteral("mariage");
    QString nomEvenement;
    std::optional<QDateTime> dateDebut;
    std::optional<QDateTime> dateFin;
    int nbInvites = 50;
    QList<LigneDevis> lignes;
    double acomptePct = 30;
    int validiteJours = 15;
    QString conditions;
    DevisStatut statut = DevisStatut::brouillon;
    std::optional<QString> signatureBase64;
    std::optional<QDateTime> signeLe;
    std::optional<QString> signeParNom;
    QDateTime createdAt; // local time

    // What copyWith replaces; a member left empty keeps the current value.
    struct Changes {
        std::optional<QString> clientNom = {};
        std::optional<QString> clientTel = {};
        std::optional<QString> clientEmail = {};
        std::optional<QString> espaceId = {};
        std::optional<QString> espaceNom = {};
        bool clearEspace = false; // both space fields become none, whatever else is given
        std::optional<QString> typeEvenement = {};
        std::optional<QString> nomEvenement = {};
        std::optional<QDateTime> dateDebut = {};
        std::optional<QDateTime> dateFin = {};
        std::optional<int> nbInvites = {};
        std::optional<QList<LigneDevis>> lignes = {};
        std::optional<double> acomptePct = {};
        std::optional<int> validiteJours = {};
        std::optional<QString> conditions = {};
        std::optional<DevisStatut> statut = {};
        std::optional<QString> signatureBase64 = {};
        std::optional<QDateTime> signeLe = {};
        std::optional<QString> signeParNom = {};
    };

    // A new draft stamped with the system clock.
    static Devis nouveau();
    Devis copyWith(const Changes& changes) const;

    // Throws FormatError for an object without "id", "reference" or "createdAt",
    // or with a value of another kind than its key holds.
    static Devis fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The sum of the lines' whole amounts; the deposit rounded to the whole
    // franc and the balance what is left of the total, so that both add up to it.
    double montantTotal() const;
    double acompteMontant() const;
    double solde() const;
    QDateTime dateValidite() const;
    // Both dates set, the end before the start.
    bool finAvantDebut() const { return dateDebut && dateFin && *dateFin < *dateDebut; }
    bool isExpire(const QDateTime& now) const;
    bool isExpire() const; // now on the application's clock

    // The quote in the shape of a reservation record, for the contract, the
    // signature screen and the export sheet.
    QJsonObject toReservationMap() const;

    bool operator==(const Devis&) const = default;
};

namespace devis_model {

inline const QString kStorageKey = QStringLiteral("devis_list");
inline constexpr const char* kRecordName = "Devis";

// The stored quotes in stored order; empty when the key is absent. Throws
// FormatError for a damaged stored text (which is left as it is).
QList<Devis> loadDevis();
void saveDevis(const QList<Devis>& devis);

} // namespace devis_model

// The quotes of the device, newest first (see RecentFirstListNotifier).
class DevisNotifier : public RecentFirstListNotifier<Devis, &Devis::createdAt> {
protected:
    QString key() const override { return devis_model::kStorageKey; }
    const char* recordName() const override { return devis_model::kRecordName; }
};

extern const AsyncNotifierProvider<DevisNotifier> devisProvider;
