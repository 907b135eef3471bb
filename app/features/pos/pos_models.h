#pragma once

#include "core/json/json_fields.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The till's records as they are stored on the device, embedded in the open
// orders and sent to the backend. Date-times stay in their stored ISO-8601 form.

enum class ModePaiement { especes, orangeMoney, wave, mtnMoney, carte };
enum class CategorieProduit { ticket, boisson, nourriture, service, autre };
enum class MotifRemise { fidelite, promotion, offert, erreur, autre };
enum class MotifAnnulation { erreurCaisse, insatisfaction, doublon, autre };
enum class StatutTable { libre, occupee, attentAddition };
enum class StatutCmdLigne { enAttente, enPreparation, pret, servi };

template <typename E> struct PosEnumEntry {
    E value;
    const char* name;  // stored and sent form
    const char* label; // shown to users
};

// Values in declaration order, so a value's entry is entries[int(value)].
template <typename E> struct PosEnumInfo;

template <> struct PosEnumInfo<ModePaiement> {
    static constexpr ModePaiement fallback = ModePaiement::especes;
    static constexpr std::array<PosEnumEntry<ModePaiement>, 5> entries{{
        {ModePaiement::especes, "especes", "Espèces"},
        {ModePaiement::orangeMoney, "orangeMoney", "Orange Money"},
        {ModePaiement::wave, "wave", "Wave"},
        {ModePaiement::mtnMoney, "mtnMoney", "MTN Money"},
        {ModePaiement::carte, "carte", "Carte bancaire"},
    }};
};

template <> struct PosEnumInfo<CategorieProduit> {
    static constexpr CategorieProduit fallback = CategorieProduit::autre;
    static constexpr std::array<PosEnumEntry<CategorieProduit>, 5> entries{{
        {CategorieProduit::ticket, "ticket", "Ticket"},
        {CategorieProduit::boisson, "boisson", "Boisson"},
        {CategorieProduit::nourriture, "nourriture", "Nourriture"},
        {CategorieProduit::service, "service", "Service"},
        {CategorieProduit::autre, "autre", "Autre"},
    }};
};

template <> struct PosEnumInfo<MotifRemise> {
    static constexpr MotifRemise fallback = MotifRemise::autre;
    static constexpr std::array<PosEnumEntry<MotifRemise>, 5> entries{{
        {MotifRemise::fidelite, "fidelite", "Fidélité"},
        {MotifRemise::promotion, "promotion", "Promotion"},
        {MotifRemise::offert, "offert", "Offert"},
        {MotifRemise::erreur, "erreur", "Erreur"},
        {MotifRemise::autre, "autre", "Autre"},
    }};
};

template <> struct PosEnumInfo<MotifAnnulation> {
    static constexpr MotifAnnulation fallback = MotifAnnulation::autre;
    static constexpr std::array<PosEnumEntry<MotifAnnulation>, 4> entries{{
        {MotifAnnulation::erreurCaisse, "erreurCaisse", "Erreur de caisse"},
        {MotifAnnulation::insatisfaction, "insatisfaction", "Insatisfaction client"},
        {MotifAnnulation::doublon, "doublon", "Doublon"},
        {MotifAnnulation::autre, "autre", "Autre"},
    }};
};

template <> struct PosEnumInfo<StatutTable> {
    static constexpr StatutTable fallback = StatutTable::libre;
    static constexpr std::array<PosEnumEntry<StatutTable>, 3> entries{{
        {StatutTable::libre, "libre", "Libre"},
        {StatutTable::occupee, "occupee", "Occupée"},
        {StatutTable::attentAddition, "attentAddition", "Addition"},
    }};
};

template <> struct PosEnumInfo<StatutCmdLigne> {
    static constexpr StatutCmdLigne fallback = StatutCmdLigne::enAttente;
    static constexpr std::array<PosEnumEntry<StatutCmdLigne>, 4> entries{{
        {StatutCmdLigne::enAttente, "enAttente", "En attente"},
        {StatutCmdLigne::enPreparation, "enPreparation", "En préparation"},
        {StatutCmdLigne::pret, "pret", "Prêt"},
        {StatutCmdLigne::servi, "servi", "Servi"},
    }};
};

namespace pos_models {

template <typename E> QString enumName(E v) {
    return QString::fromLatin1(PosEnumInfo<E>::entries[static_cast<size_t>(v)].name);
}
template <typename E> QString enumLabel(E v) {
    return QString::fromUtf8(PosEnumInfo<E>::entries[static_cast<size_t>(v)].label);
}
// Exact, case-sensitive match of a value name.
template <typename E> std::optional<E> enumFromName(const QString& name) {
    for (const auto& e : PosEnumInfo<E>::entries)
        if (name == QLatin1String(e.name))
            return e.value;
    return std::nullopt;
}
// Stored by the value's name; an unknown name reads as the enumeration's fallback.
template <typename E> json::Enum<E> enumCodec() {
    return {&enumFromName<E>, &enumName<E>, PosEnumInfo<E>::fallback};
}
template <typename E> QList<E> enumValues() {
    QList<E> out;
    for (const auto& e : PosEnumInfo<E>::entries)
        out.append(e.value);
    return out;
}

QString categorieIcone(CategorieProduit c);
QColor statutCouleur(StatutTable s);
QColor statutCouleur(StatutCmdLigne s);
// The ledger's payment mode: "especes", "mobile_money" or "carte".
QString modeLedger(ModePaiement m);
// A category's label in the organisation's primary business sector, else the generic one.
QString posCategorieLabel(const std::optional<QString>& secteur, CategorieProduit c);

// The device clock's local time in the stored form (milliseconds, no zone).
QString maintenant();
QString horodatage(const QDateTime& t);

} // namespace pos_models

struct Remise {
    bool estPourcentage = false;
    double valeur = 0;
    MotifRemise motif = MotifRemise::autre;
    std::optional<QString> accordePar;

    // The amount taken off `base` (zero or more).
    double calculer(double base) const;
    // "-10%" or "-500 F".
    QString labelCourt() const;

    static Remise fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Remise&) const = default;
};

// A till line's amount: unit price times quantity, rounded once to the whole
// franc (half away from zero). A price held with decimals still makes whole
// lines, and the totals are sums of lines, so each figure shown, cashed,
// recorded and printed adds up.
double montantLigne(double prixUnitaire, int quantite);
// An amount in whole francs, half away from zero: the one rounding of a line
// and of a sale's total as shown and added.
double wholeFrancs(double amount);

struct PaiementLigne {
    ModePaiement mode = ModePaiement::especes;
    double montant = 0;

    static PaiementLigne fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const PaiementLigne&) const = default;
};

// A split payment's parts in whole francs adding up to `total` made whole: each
// part rounded, and the franc or so their roundings leave goes onto the largest
// part, which it changes least and never takes below nothing.
QList<PaiementLigne> wholeParts(const QList<PaiementLigne>& parts, double total);

struct LigneVente {
    QString nomProduit;
    CategorieProduit categorie = CategorieProduit::autre;
    double prixUnitaire = 0;
    int quantite = 0;
    std::optional<QString> qrCode;
    std::optional<QString> produitId = std::nullopt; // none in sales recorded before lines kept it

    double montant() const { return montantLigne(prixUnitaire, quantite); }
    static LigneVente fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const LigneVente&) const = default;
};

// A try of a sale's stock change under its key that may have landed: the value it
// sent and the stock it was computed from.
struct EssaiStock {
    int ecrit = 0;
    int lu = 0;

    static EssaiStock fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const EssaiStock&) const = default;
};

// One product's stock change kept with its sale, applied once by the sales sync.
// Each try computes its value from the product as read just before; the value
// sent and the value it started from are stored before the write goes, so that
// after a lost answer a fresh read tells whether the write landed.
struct StockMaj {
    std::optional<QString> produitId; // none: found by the line's name and category
    QString nomProduit;
    CategorieProduit categorie = CategorieProduit::autre;
    int quantite = 0;
    std::optional<int> ecrit;   // the sale's last write sent: its answer unknown, or a failure (nonAbouti)
    std::optional<int> retire;  // units the sale took off once done (0: nothing written)
    std::optional<int> rendu;   // the cancellation's last write sent, as `ecrit`
    bool remis = false;         // the cancellation's write is done
    bool introuvable = false;   // no single product of the till to give back to
    std::optional<int> lu;      // the stock `ecrit` was computed from
    std::optional<int> luRendu; // the stock `rendu` was computed from
    bool refuse = false;        // refused for good by the backend: no longer tried
    bool signale = false;       // that refusal was told to the user
    bool nonAbouti = false;     // no write sent for it may have landed (each was answered as not carried out)
    bool cle = false;           // the sale's writes carry the change's own key (stock_sync::cleDe)
    bool cleRendu = false;      // the cancellation's writes carry theirs
    // The most units a try of the sale's change that may have landed takes off
    // (fewer than `quantite` where the stock read held fewer): what `retire`
    // becomes once a try is answered. None before a try is sent, and in sales
    // stored before it was kept.
    std::optional<int> retireAuPlus = std::nullopt;
    // The sale's tries under its key that may have landed, in order: the answer of
    // the one carried out names the stock it sent, which tells which one it was.
    QList<EssaiStock> essais = {};

    // What is left to write: the sale's change, unless cancelled before any
    // of it may have landed, then the cancellation's.
    bool aVendre(bool annule) const { return !retire && (!annule || (ecrit && !nonAbouti)); }
    bool aRendre(bool annule) const { return annule && retire && *retire > 0 && !remis; }

    static StockMaj fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const StockMaj&) const = default;
};

struct Vente {
    QString id;
    std::optional<QString> caisseId;
    std::optional<QString> serveurNom;
    std::optional<QString> reservationId;
    std::optional<QString> clientNom;
    std::optional<QString> clientTel;
    QList<LigneVente> lignes;
    double total = 0;
    double totalBrut = 0;
    std::optional<Remise> remise;
    bool recuWaSent = false;
    std::optional<QList<PaiementLigne>> paiementsMixtes;
    ModePaiement modePaiement = ModePaiement::especes;
    QString createdAt;
    bool annule = false;
    std::optional<MotifAnnulation> motifAnnulation;
    std::optional<QString> annuleLe;
    bool synced = false;
    bool syncReversed = false;
    // Absent in sales recorded before stock changes were kept with them.
    std::optional<QList<StockMaj>> stock;
    // A mixed payment goes to the ledger as one entry per part; sales stored
    // before that are sent as one entry, as they were.
    bool ledgerParPart = false;
    // The parts (from 1) of a mixed payment whose entry, or whose reversal, reached the ledger.
    QList<int> partsEnvoyees;
    QList<int> partsAnnulees;
    // The entries whose sending began (0: the sale's one entry; else the part):
    // one not marked sent may have reached the ledger with its answer lost.
    // Absent in sales stored before: none attempted.
    QList<int> partsTentees;
    // Its ledger notes hold each product's name isolated (bidi_text.h); sales
    // stored before are sent with the notes they were first sent with.
    bool nomsIsoles = false;
    // The installation that recorded the sale, carried by its ledger keys; none
    // in sales recorded before, which keep the keys they were first sent with.
    std::optional<QString> appareil;

    // The fields copyWith may change; an unset one keeps its value.
    struct Changes {
        std::optional<bool> annule = std::nullopt;
        std::optional<QString> annuleLe = std::nullopt;
        std::optional<MotifAnnulation> motifAnnulation = std::nullopt;
        std::optional<bool> recuWaSent = std::nullopt;
        std::optional<bool> synced = std::nullopt;
        std::optional<bool> syncReversed = std::nullopt;
        std::optional<QList<StockMaj>> stock = std::nullopt;
        // Added to the parts already marked.
        QList<int> partsEnvoyees = {};
        QList<int> partsAnnulees = {};
        QList<int> partsTentees = {};
        // Attempts known not to have reached the ledger (the backend answered no):
        // taken off after those added.
        QList<int> partsNonAbouties = {};
        // On a sale recorded before its stock changes were kept with it: its
        // lines' quantities are to be given back (a cancellation), as they were
        // taken off at once in those days.
        bool stockDesLignes = false;
        // A total held with decimals made whole before its entry ever left: the
        // figure shown, and a split's parts in whole francs adding up to it, so
        // that its entries and their reversal carry that figure.
        bool madeWhole = false;
    };
    Vente copyWith(const Changes& changes) const;

    // The total as every screen, receipt and summary shows and adds it: whole
    // francs, rounded half away from zero as the money format rounds. A sale
    // recorded before lines were rounded may hold decimals; they stay stored
    // when its entry went to the ledger with them.
    double shownTotal() const;

    static Vente fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Vente&) const = default;
    // Whether a stock change of the sale or of its cancellation is still to be written.
    bool stockEnAttente() const;
};

struct Produit {
    QString id;
    QString nom;
    CategorieProduit categorie = CategorieProduit::autre;
    double prix = 0;
    std::optional<int> stock; // none: not tracked
    std::optional<QString> imageUrl;

    bool hasImage() const { return imageUrl && !imageUrl->isEmpty(); }

    static Produit fromJson(const QJsonObject& json);
    // A stored list of products, as json::parseList reads it, faster: a till
    // reads thousands of them each time its selling screen opens.
    static QList<Produit> listFromStored(QByteArrayView utf8);
    QJsonObject toJson() const;
    bool operator==(const Produit&) const = default;
};

struct Caisse {
    QString id;
    QString nom;
    QString createdAt;

    static Caisse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Caisse&) const = default;
};

// A server signs in with a four-digit PIN, of which only a salted hash is kept.
struct Serveur {
    QString id;
    QString nom;
    QString pinSalt; // Base64
    QString pinHash; // Base64

    void definirPin(const QString& pin);
    bool verifierPin(const QString& pin) const;

    // A record that still holds its PIN in clear under "pin" is hashed at once;
    // `pinEnClair` then tells the caller to store the list again.
    static Serveur fromJson(const QJsonObject& json, bool* pinEnClair = nullptr);
    QJsonObject toJson() const;
    bool operator==(const Serveur&) const = default;

    static constexpr int kPinIterations = 100000;
};

struct PosClient {
    QString nom;
    QString tel;

    static PosClient fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const PosClient&) const = default;
};

struct CmdLigne {
    QString nomProduit;
    double prixUnitaire = 0;
    int quantite = 0;
    StatutCmdLigne statut = StatutCmdLigne::enAttente;

    double montant() const { return montantLigne(prixUnitaire, quantite); }
    CmdLigne copyWith(StatutCmdLigne nouveau) const;

    static CmdLigne fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CmdLigne&) const = default;
};

struct TableResto {
    int numero = 0;
    StatutTable statut = StatutTable::libre;
    std::optional<QString> serveurId;
    QList<CmdLigne> commande;

    double totalCommande() const;
    TableResto copyWith(std::optional<QList<CmdLigne>> nouvelleCommande,
                        std::optional<StatutTable> nouveauStatut = std::nullopt) const;

    static TableResto fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TableResto&) const = default;
};

// A cart line of an open order.
struct LignePanier {
    Produit produit;
    int quantite = 0;

    LignePanier copyWith(int nouvelleQuantite) const { return {produit, nouvelleQuantite}; }
    double montant() const { return montantLigne(produit.prix, quantite); }

    // "quantite" is any number, of which the integer part is kept.
    static LignePanier fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const LignePanier&) const = default;
};
