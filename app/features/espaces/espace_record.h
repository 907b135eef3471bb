#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One price formula of a space (an item of its "tarifs").
struct TarifRecord {
    std::optional<QString> libelle;
    QString type;                       // "soiree", "journee", "weekend", "heure", "forfait" or another text
    std::optional<double> prixBase;     // FCFA; a number, or a text holding one
    std::optional<int> dureesIncluses;  // hours
    std::optional<double> prixHeureSup; // FCFA per extra hour
    bool inclutSon = false;
    bool inclutLumiere = false;
    bool inclutNettoyage = false;
    bool inclutSecurite = false;
    bool inclutParking = false;

    static TarifRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TarifRecord&) const = default;
};

// A photo of a space (an item of its "photos" as read).
struct PhotoRecord {
    QString url; // a web address or a "data:" URL; empty when absent
    bool estPrincipale = false;
    std::optional<QString> caption;

    static PhotoRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const PhotoRecord&) const = default;
};

// An item of a space's equipment inventory.
struct EquipementRecord {
    std::optional<QString> nom;
    QString categorie; // a category key or any other text; empty when absent
    std::optional<int> quantiteDisponible;
    std::optional<int> quantiteTotale;

    static EquipementRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const EquipementRecord&) const = default;
};

// A space as the backend sends it (GET "/event/espaces"), read leniently by its
// field table: an absent key, or one of another kind, reads as the default here.
// Pickers use only the id and the name.
struct EspaceRecord {
    QString id;                        // a number reads as its digits
    QString nom = QStringLiteral("?"); // "?" when absent
    QString canal;
    std::optional<QString> nomRecu; // the name exactly as sent, none when absent (lists show "—")
    QString type;                   // a space type key, or the backend's own text
    QString commune;
    bool visibleSurTavik = false; // anything but true reads as offline
    int capaciteMax = 0;
    int reservations = 0;      // "_count"."reservations"
    QList<TarifRecord> tarifs; // items that are not objects are left out
    // What the detail shows.
    QString adresse;
    std::optional<QString> quartier;
    std::optional<QString> description;
    std::optional<double> superficie;
    double cautionMontant = 0;
    int acomptePourcentage = 50;
    int delaiAnnulationHeures = 48;
    QList<PhotoRecord> photos;           // items that are not objects are left out
    QList<EquipementRecord> equipements; // the same

    // "tavik" for a marketplace listing; any other value, or none, is a management space.
    bool isListing() const { return canal == QLatin1String("tavik"); }

    static EspaceRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const EspaceRecord&) const = default;
};

namespace espace_record {

inline const QString kApp = QStringLiteral("app");
inline const QString kTavik = QStringLiteral("tavik");

// The channel of a space: "tavik" for a listing, else "app".
QString canalOf(const EspaceRecord& espace);
// The lowest "prixBase" of the rates, in list order; rates without one are
// skipped and a value that does not compare (NaN) never replaces the kept one.
std::optional<double> lowestPrice(const QList<TarifRecord>& tarifs);

} // namespace espace_record
