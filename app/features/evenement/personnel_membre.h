#pragma once

#include "core/permissions/role_personnel.h"
#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One staff member of one event, kept on the device with its reservation's
// list. Never changed in place: the gate writes the arrival and departure into
// the stored list.
struct PersonnelMembre {
    QString id; // digits only
    QString nom;
    QString prenom;
    std::optional<QString> telephone;
    RolePersonnel poste = RolePersonnel::agentTerrain;
    QString reservationId;
    std::optional<QString> heureArriveePrev; // "HH:mm"
    std::optional<QString> heureDepartPrev;  // "HH:mm"
    QString codeQr;                          // "PERS_<reservationId>_<id>"
    std::optional<QString> arriveeReelle;    // ISO-8601, as stored
    std::optional<QString> departReelle;     // ISO-8601, as stored

    enum class Presence { attendu, present, parti };
    Presence presence() const;

    QString nomComplet() const;

    // Throws FormatError for an object without one of its required texts or
    // with a value of another kind.
    static PersonnelMembre fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const PersonnelMembre&) const = default;
};

namespace personnel_tab {

inline const QString kCodePrefix = QStringLiteral("PERS");

QString _spKey(const QString& reservationId);

// The stored list in stored order; empty when absent. Throws FormatError for a
// damaged stored text, which is left as it is.
QCoro::Task<QList<PersonnelMembre>> loadPersonnel(QString reservationId);
// Replaces the stored list whole.
QCoro::Task<> savePersonnel(QString reservationId, QList<PersonnelMembre> list);

// The tab's changes: each re-reads the stored list and applies itself to it in
// one transaction, so the arrivals the gate recorded since the tab loaded stay.
// A damaged stored list throws FormatError and is left as it is.
void ajouterMembre(const QString& reservationId, const PersonnelMembre& membre);
void retirerMembre(const QString& reservationId, const QString& membreId);

// A new member of the reservation with a fresh id and its access code.
PersonnelMembre nouveauMembre(const QString& reservationId);

} // namespace personnel_tab

// The staff list of a reservation, read when first watched and dropped once
// nothing watches it.
extern const FutureProviderFamily<QList<PersonnelMembre>, QString> personnelProvider;
