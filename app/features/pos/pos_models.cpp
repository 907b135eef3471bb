/*
 * Reads and writes the till's records as JSON, and holds the money, stock and PIN rules that go
 * with them. Each record type has one constant table naming its stored fields, and its fromJson
 * and toJson go through that table, so a stored field is added, renamed or given a default there.
 * Amounts pass through one rounding to whole francs. A sale is changed by building an altered
 * copy, which merges stock changes and ledger part marks in a fixed order. A server's PIN is
 * stored as a salted hash, and a record still holding it in clear is converted while it is read.
 */
#include "features/pos/pos_models.h"

#include "core/line_total.h"
#include "features/pos/pbkdf2.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace pos_models {

QString categorieIcone(CategorieProduit c) {
    // Indexed by the enumeration's integer value, so the order must follow CategorieProduit:
    // ticket is 0 and takes the first icon. A category added there needs its icon at the same
    // position, or the read runs past the array.
    static const char* const icones[] = {"🎫", "🥤", "🍽️", "⚙️", "📦"};
    return QString::fromUtf8(icones[static_cast<int>(c)]);
}

QColor statutCouleur(StatutTable s) {
    // In StatutTable order: libre, occupee, attentAddition. Values are 0xAARRGGBB, and fromRgba
    // keeps the alpha byte, here FF for opaque.
    static const QRgb couleurs[] = {0xFF4ADE80, 0xFFF59E0B, 0xFFEF4444};
    return QColor::fromRgba(couleurs[static_cast<int>(s)]);
}

QColor statutCouleur(StatutCmdLigne s) {
    // In StatutCmdLigne order, from enAttente to servi.
    static const QRgb couleurs[] = {0xFF888899, 0xFFF59E0B, 0xFF4ADE80, 0xFF60A5FA};
    return QColor::fromRgba(couleurs[static_cast<int>(s)]);
}

QString modeLedger(ModePaiement m) {
    // There is no default case, so a compiler can warn when a mode is added. The three phone
    // wallets leave the switch and share the value returned below it.
    switch (m) {
    case ModePaiement::especes:
        return QStringLiteral("especes");
    case ModePaiement::carte:
        return QStringLiteral("carte");
    case ModePaiement::orangeMoney:
    case ModePaiement::wave:
    case ModePaiement::mtnMoney:
        break;
    }
    return QStringLiteral("mobile_money");
}

QString posCategorieLabel(const std::optional<QString>& secteur, CategorieProduit c) {
    struct Ligne {
        const char* secteur;
        const char* labels[5];
    };
    // Labels follow CategorieProduit order, as the category's integer value picks the column:
    // nourriture is 2, which gives "Plateaux" for traiteur and "Grillades" for maquis. Sector
    // names are matched exactly, case included.
    static const Ligne table[] = {
        {"traiteur", {"Formule", "Boissons", "Plateaux", "Prestations", "Location"}},
        {"restaurant", {"Menu", "Boissons", "Plats", "Extras", "Autre"}},
        {"maquis", {"Casier", "Boissons", "Grillades", "Service", "Autre"}},
        {"evenementiel", {"Billet", "Boissons", "Restauration", "Prestation", "Autre"}},
    };
    if (secteur)
        for (const auto& ligne : table)
            if (*secteur == QLatin1String(ligne.secteur))
                return QString::fromUtf8(ligne.labels[static_cast<int>(c)]);
    // Reached with no sector or one missing from the table; nourriture then reads "Nourriture".
    return enumLabel(c);
}

QString horodatage(const QDateTime& t) {
    // Qt adds a zone suffix to this format for a UTC or fixed-offset time and none for local time,
    // so the caller's time spec decides the stored form.
    return t.toString(Qt::ISODateWithMs);
}

QString maintenant() {
    return horodatage(QDateTime::currentDateTime());
}

} // namespace pos_models

using json::field;
using pos_models::enumCodec;
using namespace Qt::StringLiterals;

namespace {

// Absent, or anything but a known name, reads as the enumeration's fallback.
template <class R, class E> json::Field<R> enumField(QString key, E R::*member) {
    return json::enumField(std::move(key), member, enumCodec<E>()).lenient();
}

// Any number, of which the integer part is kept.
struct Quantite {
    using Type = int;
    static constexpr const char* expected = "n'est pas une quantité";
    std::optional<int> read(const QJsonValue& v) const {
        const double q = v.toDouble();
        // The bound of 1e9 keeps the cast below within int's range; converting a larger double to
        // int would be undefined.
        if (!v.isDouble() || !std::isfinite(q) || std::abs(q) > 1e9)
            return std::nullopt;
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(std::trunc(q));
    }
    QJsonValue write(int q) const { return q; }
};

// Numbers of the parts of a payment; what is not a small whole number is left out.
struct PartNumbers {
    // Parts of a split payment count from 1. Only partsTentees lowers this to 0, the mark of a
    // sale sent as one entry.
    int first = 1; // the lowest number a part may have
    using Type = QList<int>;
    static constexpr const char* expected = "n'est pas une liste";
    std::optional<QList<int>> read(const QJsonValue& v) const {
        if (!v.isArray())
            return std::nullopt;
        QList<int> parts;
        for (const QJsonValue& part : v.toArray())
            if (part.isDouble() && part.toDouble() >= first && part.toDouble() <= 1000)
                parts.append(part.toInt());
        return parts;
    }
    QJsonValue write(const QList<int>& parts) const {
        QJsonArray out;
        for (const int part : parts)
            out.append(part);
        return out;
    }
};

// An unknown or absent motif reads as autre, while accordePar stays empty when absent.
const json::Table<Remise> kRemise{"Remise",
                                  {
                                      TAVIK_FIELDS(Remise, estPourcentage, valeur),
                                      enumField(u"motif"_s, &Remise::motif),
                                      TAVIK_FIELDS(Remise, accordePar),
                                  }};

// An unknown mode reads as especes, the fallback of ModePaiement, so the part keeps its amount.
const json::Table<PaiementLigne> kPaiementLigne{"PaiementLigne",
                                                {
                                                    enumField(u"mode"_s, &PaiementLigne::mode),
                                                    TAVIK_FIELDS(PaiementLigne, montant),
                                                }};

const json::Table<LigneVente> kLigneVente{"LigneVente",
                                          {
                                              TAVIK_FIELDS(LigneVente, nomProduit),
                                              enumField(u"categorie"_s, &LigneVente::categorie),
                                              TAVIK_FIELDS(LigneVente, prixUnitaire, quantite, qrCode),
                                              TAVIK_FIELDS(LigneVente, produitId),
                                          }};

const json::Table<EssaiStock> kEssaiStock{"EssaiStock", {TAVIK_FIELDS(EssaiStock, ecrit, lu)}};

// The flags default to false, so a change stored without them reads as not refused, not given back
// and without keys. The optional integers have no default on purpose: aVendre and aRendre tell an
// absent retire (sale's change not done) from a retire of 0 (done, nothing taken).
const json::Table<StockMaj> kStockMaj{
    "StockMaj",
    {
        TAVIK_FIELDS(StockMaj, produitId, nomProduit),
        enumField(u"categorie"_s, &StockMaj::categorie),
        TAVIK_FIELDS(StockMaj, quantite, ecrit, retire, rendu),
        field(u"remis"_s, &StockMaj::remis).orDefault(false).omitDefault(),
        field(u"introuvable"_s, &StockMaj::introuvable).orDefault(false).omitDefault(),
        TAVIK_FIELDS(StockMaj, lu, luRendu),
        field(u"refuse"_s, &StockMaj::refuse).orDefault(false).omitDefault(),
        field(u"signale"_s, &StockMaj::signale).orDefault(false).omitDefault(),
        field(u"nonAbouti"_s, &StockMaj::nonAbouti).orDefault(false).omitDefault(),
        field(u"cle"_s, &StockMaj::cle).orDefault(false).omitDefault(),
        field(u"cleRendu"_s, &StockMaj::cleRendu).orDefault(false).omitDefault(),
        TAVIK_FIELDS(StockMaj, retireAuPlus),
        field(u"essais"_s, &StockMaj::essais).orDefault({}).omitDefault(),
    }};

// total is listed ahead of totalBrut because the fallback takes its value: a sale stored with
// total 4500 and no totalBrut loads with 4500 in both. stock has no default, since copyWith must
// tell a sale that never kept its stock changes from one whose list is empty.
const json::Table<Vente> kVente{
    "Vente",
    {
        TAVIK_FIELDS(Vente, id, caisseId, serveurNom, reservationId, clientNom, clientTel, lignes, total),
        field(u"totalBrut"_s, &Vente::totalBrut).orElse([](const Vente& v) { return v.total; }),
        TAVIK_FIELDS(Vente, remise),
        field(u"recuWaSent"_s, &Vente::recuWaSent).orDefault(false),
        TAVIK_FIELDS(Vente, paiementsMixtes),
        enumField(u"modePaiement"_s, &Vente::modePaiement),
        field(u"createdAt"_s, &Vente::createdAt, json::IsoText{}),
        field(u"annule"_s, &Vente::annule).orDefault(false).omitDefault(),
        // Present but unknown reads as autre; absent stays without reason.
        field(u"motifAnnulation"_s, &Vente::motifAnnulation, enumCodec<MotifAnnulation>()),
        field(u"annuleLe"_s, &Vente::annuleLe, json::IsoText{}),
        field(u"synced"_s, &Vente::synced).orDefault(false),
        field(u"syncReversed"_s, &Vente::syncReversed).orDefault(false).omitDefault(),
        TAVIK_FIELDS(Vente, stock),
        field(u"ledgerParPart"_s, &Vente::ledgerParPart).orDefault(false).omitDefault(),
        field(u"partsEnvoyees"_s, &Vente::partsEnvoyees, PartNumbers{}).orDefault({}).omitDefault(),
        field(u"partsAnnulees"_s, &Vente::partsAnnulees, PartNumbers{}).orDefault({}).omitDefault(),
        field(u"partsTentees"_s, &Vente::partsTentees, PartNumbers{.first = 0}).orDefault({}).omitDefault(),
        TAVIK_FIELDS(Vente, appareil),
        field(u"nomsIsoles"_s, &Vente::nomsIsoles).orDefault(false).omitDefault(),
    }};

const json::Table<Produit> kProduit{"Produit",
                                    {
                                        TAVIK_FIELDS(Produit, id, nom),
                                        enumField(u"categorie"_s, &Produit::categorie),
                                        TAVIK_FIELDS(Produit, prix, stock, imageUrl),
                                    }};

const json::Table<Caisse> kCaisse{"Caisse",
                                  {
                                      TAVIK_FIELDS(Caisse, id, nom),
                                      field(u"createdAt"_s, &Caisse::createdAt, json::IsoText{}),
                                  }};

// No field is named "pin", so a PIN in clear can neither be loaded into a Serveur nor be written
// back by toJson.
const json::Table<Serveur> kServeur{"Serveur",
                                    {
                                        TAVIK_FIELDS(Serveur, id, nom, pinSalt, pinHash),
                                    }};

const json::Table<PosClient> kPosClient{"PosClient",
                                        {
                                            field(u"nom"_s, &PosClient::nom).orDefault(QString()),
                                            field(u"tel"_s, &PosClient::tel).orDefault(QString()),
                                        }};

const json::Table<CmdLigne> kCmdLigne{"CmdLigne",
                                      {
                                          TAVIK_FIELDS(CmdLigne, nomProduit, prixUnitaire, quantite),
                                          enumField(u"statut"_s, &CmdLigne::statut),
                                      }};

// A table stored without commande reads as having an empty order. statut is read on its own and is
// not derived from the order.
const json::Table<TableResto> kTableResto{"TableResto",
                                          {
                                              TAVIK_FIELDS(TableResto, numero),
                                              enumField(u"statut"_s, &TableResto::statut),
                                              TAVIK_FIELDS(TableResto, serveurId),
                                              field(u"commande"_s, &TableResto::commande).orDefault({}),
                                          }};

// Quantite replaces the plain integer reading, so a stored 2.7 loads as 2.
const json::Table<LignePanier> kLignePanier{"LignePanier",
                                            {
                                                TAVIK_FIELDS(LignePanier, produit),
                                                field(u"quantite"_s, &LignePanier::quantite, Quantite{}),
                                            }};

} // namespace

// ---- Remise

double montantLigne(double prixUnitaire, int quantite) {
    // The product is rounded, not the price: 333.5 times 3 is 1000.5, hence 1001, where rounding
    // the price first would give 1002.
    return wholeFrancs(prixUnitaire * quantite);
}

double wholeFrancs(double amount) {
    return std::round(amount);
}

double Remise::calculer(double base) const {
    // A percentage is rounded to the whole franc: 10 on a base of 1255 is 125.5, hence 126. A
    // fixed discount is held between 0 and the base instead: 500 on a base of 300 takes off 300.
    if (estPourcentage)
        return std::round(base * valeur / 100.0);
    return std::max(0.0, std::min(valeur, base));
}

QString Remise::labelCourt() const {
    // Going through qint64 prints plain digits; QString::number on a double would turn 1500000
    // into "1.5e+06". Only the label is rounded, as calculer works with valeur as stored.
    const QString n = QString::number(static_cast<qint64>(std::round(valeur)));
    return QLatin1Char('-') + n + (estPourcentage ? QStringLiteral("%") : QStringLiteral(" F"));
}

TAVIK_JSON_IO(Remise, kRemise)

// ---- PaiementLigne

TAVIK_JSON_IO(PaiementLigne, kPaiementLigne)

QList<PaiementLigne> wholeParts(const QList<PaiementLigne>& parts, double total) {
    QList<PaiementLigne> out = parts;
    // Without this return, out[largest] below would index an empty list.
    if (out.isEmpty())
        return out;
    double sum = 0;
    qsizetype largest = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i].montant = wholeFrancs(out[i].montant);
        sum += out[i].montant;
        // The strict comparison keeps the earliest of equal parts, so the same split always
        // adjusts the same part. Both sides are already rounded, as largest never runs ahead of i.
        if (out[i].montant > out[largest].montant)
            largest = i;
    }
    // Parts of 333.4, 333.3 and 333.3 for a total of 1000 round to 333 each, sum 999, and the
    // first becomes 334. The difference may be negative: 0.5 and 0.5 for 1 round to 1 and 1, and
    // the first goes to 0. The parts are expected to add up to about the total, since whatever gap
    // exists lands here.
    out[largest].montant += wholeFrancs(total) - sum;
    return out;
}

// ---- LigneVente

TAVIK_JSON_IO(LigneVente, kLigneVente)

// ---- StockMaj

TAVIK_JSON_IO(EssaiStock, kEssaiStock)

TAVIK_JSON_IO(StockMaj, kStockMaj)

// ---- Vente

double Vente::shownTotal() const {
    return wholeFrancs(total);
}

Vente Vente::copyWith(const Changes& c) const {
    Vente v = *this;
    v.annule = c.annule.value_or(annule);
    // An unset optional means "keep", so a cancellation date or reason can be set or replaced
    // through Changes but not cleared.
    if (c.annuleLe)
        v.annuleLe = c.annuleLe;
    if (c.motifAnnulation)
        v.motifAnnulation = c.motifAnnulation;
    v.recuWaSent = c.recuWaSent.value_or(recuWaSent);
    v.synced = c.synced.value_or(synced);
    v.syncReversed = c.syncReversed.value_or(syncReversed);
    // The total is rounded before the parts, which are then fitted to the rounded figure: a total
    // of 1999.6 becomes 2000 and the parts add up to 2000. totalBrut is left as stored.
    if (c.madeWhole) {
        v.total = shownTotal();
        if (v.paiementsMixtes)
            v.paiementsMixtes = wholeParts(*v.paiementsMixtes, v.total);
    }
    // The given list replaces the sale's whole. Only signale is carried over, position by
    // position, and only where both lists have the same length and the same product id and name at
    // that position, so callers must keep the order of the list.
    if (c.stock) {
        QList<StockMaj> stock = *c.stock;
        // A refusal said stays said: a run writes the list as it read it, perhaps
        // before the screen said the refusal.
        if (v.stock && v.stock->size() == stock.size())
            for (qsizetype i = 0; i < stock.size(); ++i)
                if ((*v.stock)[i].signale && (*v.stock)[i].produitId == stock[i].produitId &&
                    (*v.stock)[i].nomProduit == stock[i].nomProduit)
                    stock[i].signale = true;
        v.stock = stock;
    }
    // Merges without duplicates and keeps the order of first marking: [1, 2] with [2, 3] gives [1,
    // 2, 3]. Applying the same change twice therefore has no further effect.
    const auto addParts = [](QList<int>& into, const QList<int>& parts) {
        for (const int part : parts)
            if (!into.contains(part))
                into.append(part);
    };
    addParts(v.partsEnvoyees, c.partsEnvoyees);
    addParts(v.partsAnnulees, c.partsAnnulees);
    addParts(v.partsTentees, c.partsTentees);
    // Only the attempt marks are taken off; partsEnvoyees and partsAnnulees keep theirs.
    if (!c.partsNonAbouties.isEmpty()) {
        // Built anew: a list emptied in place compares unsafely with the empty default.
        QList<int> tentees;
        for (const int part : v.partsTentees)
            if (!c.partsNonAbouties.contains(part))
                tentees.append(part);
        v.partsTentees = tentees;
    }
    // Tested after c.stock has been applied, so a list given in the same change wins and nothing
    // is built from the lines.
    if (c.stockDesLignes && !v.stock) {
        QList<StockMaj> rendus;
        for (const LigneVente& l : lignes) {
            StockMaj m;
            m.produitId = l.produitId;
            m.nomProduit = l.nomProduit;
            m.categorie = l.categorie;
            m.quantite = l.quantite;
            // Marks the sale's own change as already done, so aVendre is false and the sync takes
            // nothing off again. Once the sale is cancelled, aRendre holds for each line with a
            // positive quantity. This step does not set annule itself; the caller passes it in the
            // same change.
            m.retire = l.quantite;
            rendus.append(m);
        }
        v.stock = rendus;
    }
    return v;
}

bool Vente::stockEnAttente() const {
    // A sale without a stock list has nothing waiting. For one entry the two tests exclude each
    // other, as aVendre needs retire unset and aRendre needs it set.
    if (stock)
        for (const StockMaj& m : *stock)
            if (m.aVendre(annule) || m.aRendre(annule))
                return true;
    return false;
}

TAVIK_JSON_IO(Vente, kVente)

// ---- Produit

TAVIK_JSON_IO(Produit, kProduit)

QList<Produit> Produit::listFromStored(QByteArrayView utf8) {
    // Shares kProduit with fromJson, so a field changed in that table changes for both ways of
    // reading.
    return kProduit.readStoredList(utf8);
}

// ---- Caisse

TAVIK_JSON_IO(Caisse, kCaisse)

// ---- Serveur

namespace {

// Can change without harm to stored PINs, because verifierPin uses the salt at whatever length it
// was stored.
constexpr int kSaltBytes = 16;
// Tied to the stored hashes: verifierPin turns down any other length, so a new value would lock
// out every server until the PIN is set again.
constexpr int kHashBytes = 32;

QByteArray hashPin(const QString& pin, const QByteArray& salt) {
    // Both setting and checking a PIN come through here, so they use the same encoding, iteration
    // count and length. The iteration count is not stored with the hash, so changing
    // kPinIterations makes existing hashes stop matching.
    return pbkdf2HmacSha256(pin.toUtf8(), salt, Serveur::kPinIterations, kHashBytes);
}

} // namespace

void Serveur::definirPin(const QString& pin) {
    // Left uninitialised because the next line fills every byte from the system's random source.
    // Each call draws a new salt, so two servers with the same PIN get different hashes.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    pinSalt = QString::fromLatin1(salt.toBase64());
    pinHash = QString::fromLatin1(hashPin(pin, salt).toBase64());
}

bool Serveur::verifierPin(const QString& pin) const {
    // Strict decoding reports a damaged text as a failure, where the default would skip the bad
    // characters and give other bytes.
    const auto salt =
        QByteArray::fromBase64Encoding(pinSalt.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(pinHash.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Covers damaged records and a server whose PIN was never set, both of which fail to sign in
    // whatever is typed. It also comes before the costly key derivation.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return false;
    return constantTimeEquals(hashPin(pin, salt.decoded), hash.decoded);
}

Serveur Serveur::fromJson(const QJsonObject& stored, bool* pinEnClair) {
    const json::Reader r(stored, "Serveur");
    const auto clair = r.optText(u"pin"_s);
    if (!clair)
        return kServeur.read(stored);
    // A stray clear copy beside the hash is dropped too.
    if (pinEnClair)
        *pinEnClair = true;
    // An existing hash wins over the clear PIN, which is then simply not read.
    if (r.value(u"pinHash"_s))
        return kServeur.read(stored);
    // A scratch record, used only to obtain a salt and hash. They are put into a copy of the
    // stored object so that id and nom still go through the table's own checks. The copy keeps its
    // "pin" key, which the table ignores. Until the caller stores the list again, each load
    // repeats this hashing with a new salt.
    Serveur hashed;
    hashed.definirPin(*clair);
    QJsonObject migrated = stored;
    migrated.insert(u"pinSalt"_s, hashed.pinSalt);
    migrated.insert(u"pinHash"_s, hashed.pinHash);
    return kServeur.read(migrated);
}

QJsonObject Serveur::toJson() const {
    return kServeur.write(*this);
}

// ---- PosClient

TAVIK_JSON_IO(PosClient, kPosClient)

// ---- CmdLigne

CmdLigne CmdLigne::copyWith(StatutCmdLigne nouveau) const {
    CmdLigne c = *this;
    c.statut = nouveau;
    return c;
}

TAVIK_JSON_IO(CmdLigne, kCmdLigne)

// ---- TableResto

double TableResto::totalCommande() const {
    return lineTotal(commande);
}

TableResto TableResto::copyWith(std::optional<QList<CmdLigne>> nouvelleCommande,
                                std::optional<StatutTable> nouveauStatut) const {
    TableResto t = *this;
    // A list that is given but empty clears the order, while no list keeps it. The status does not
    // follow: a caller emptying a table must also pass the new status.
    if (nouvelleCommande)
        t.commande = std::move(*nouvelleCommande);
    if (nouveauStatut)
        t.statut = *nouveauStatut;
    return t;
}

TAVIK_JSON_IO(TableResto, kTableResto)

// ---- LignePanier

TAVIK_JSON_IO(LignePanier, kLignePanier)
