#include "features/pos/pos_models.h"

#include "features/pos/pbkdf2.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace pos_models {

QString categorieIcone(CategorieProduit c) {
    static const char* const icones[] = {"🎫", "🥤", "🍽️", "⚙️", "📦"};
    return QString::fromUtf8(icones[static_cast<int>(c)]);
}

QColor statutCouleur(StatutTable s) {
    static const QRgb couleurs[] = {0xFF4ADE80, 0xFFF59E0B, 0xFFEF4444};
    return QColor::fromRgba(couleurs[static_cast<int>(s)]);
}

QColor statutCouleur(StatutCmdLigne s) {
    static const QRgb couleurs[] = {0xFF888899, 0xFFF59E0B, 0xFF4ADE80, 0xFF60A5FA};
    return QColor::fromRgba(couleurs[static_cast<int>(s)]);
}

QString modeLedger(ModePaiement m) {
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
    return enumLabel(c);
}

QString horodatage(const QDateTime& t) {
    return t.toString(Qt::ISODateWithMs);
}

QString maintenant() {
    return horodatage(QDateTime::currentDateTime());
}

} // namespace pos_models

using pos_models::enumName;

// ---- Remise

double Remise::calculer(double base) const {
    if (estPourcentage)
        return std::round(base * valeur / 100.0);
    return std::max(0.0, std::min(valeur, base));
}

QString Remise::labelCourt() const {
    const QString n = QString::number(static_cast<qint64>(std::round(valeur)));
    return QLatin1Char('-') + n + (estPourcentage ? QStringLiteral("%") : QStringLiteral(" F"));
}

Remise Remise::fromJson(const QJsonObject& json) {
    JsonReader r(json, "Remise");
    Remise out;
    out.estPourcentage = r.flag(QStringLiteral("estPourcentage"));
    out.valeur = r.real(QStringLiteral("valeur"));
    out.motif = r.enumValue<MotifRemise>(QStringLiteral("motif"));
    out.accordePar = r.optText(QStringLiteral("accordePar"));
    return out;
}

QJsonObject Remise::toJson() const {
    QJsonObject o{{QStringLiteral("estPourcentage"), estPourcentage},
                  {QStringLiteral("valeur"), valeur},
                  {QStringLiteral("motif"), enumName(motif)}};
    putIfSet(o, QStringLiteral("accordePar"), accordePar);
    return o;
}

// ---- PaiementLigne

PaiementLigne PaiementLigne::fromJson(const QJsonObject& json) {
    JsonReader r(json, "PaiementLigne");
    return {r.enumValue<ModePaiement>(QStringLiteral("mode")), r.real(QStringLiteral("montant"))};
}

QJsonObject PaiementLigne::toJson() const {
    return {{QStringLiteral("mode"), enumName(mode)}, {QStringLiteral("montant"), montant}};
}

// ---- LigneVente

LigneVente LigneVente::fromJson(const QJsonObject& json) {
    JsonReader r(json, "LigneVente");
    LigneVente out;
    out.nomProduit = r.text(QStringLiteral("nomProduit"));
    out.categorie = r.enumValue<CategorieProduit>(QStringLiteral("categorie"));
    out.prixUnitaire = r.real(QStringLiteral("prixUnitaire"));
    out.quantite = r.integer(QStringLiteral("quantite"));
    out.qrCode = r.optText(QStringLiteral("qrCode"));
    return out;
}

QJsonObject LigneVente::toJson() const {
    QJsonObject o{{QStringLiteral("nomProduit"), nomProduit},
                  {QStringLiteral("categorie"), enumName(categorie)},
                  {QStringLiteral("prixUnitaire"), prixUnitaire},
                  {QStringLiteral("quantite"), quantite}};
    putIfSet(o, QStringLiteral("qrCode"), qrCode);
    return o;
}

// ---- Vente

Vente Vente::copyWith(const Changes& c) const {
    Vente v = *this;
    v.annule = c.annule.value_or(annule);
    if (c.annuleLe)
        v.annuleLe = c.annuleLe;
    if (c.motifAnnulation)
        v.motifAnnulation = c.motifAnnulation;
    v.recuWaSent = c.recuWaSent.value_or(recuWaSent);
    v.synced = c.synced.value_or(synced);
    v.syncReversed = c.syncReversed.value_or(syncReversed);
    return v;
}

Vente Vente::fromJson(const QJsonObject& json) {
    JsonReader r(json, "Vente");
    Vente v;
    v.id = r.text(QStringLiteral("id"));
    v.caisseId = r.optText(QStringLiteral("caisseId"));
    v.serveurNom = r.optText(QStringLiteral("serveurNom"));
    v.reservationId = r.optText(QStringLiteral("reservationId"));
    v.clientNom = r.optText(QStringLiteral("clientNom"));
    v.clientTel = r.optText(QStringLiteral("clientTel"));
    v.lignes = readRecords<LigneVente>(r.array(QStringLiteral("lignes")), "Vente.lignes");
    v.total = r.real(QStringLiteral("total"));
    v.totalBrut = r.optReal(QStringLiteral("totalBrut")).value_or(v.total);
    if (auto remise = r.optObject(QStringLiteral("remise")))
        v.remise = Remise::fromJson(*remise);
    v.recuWaSent = r.optFlag(QStringLiteral("recuWaSent")).value_or(false);
    if (auto mixtes = r.optArray(QStringLiteral("paiementsMixtes")))
        v.paiementsMixtes = readRecords<PaiementLigne>(*mixtes, "Vente.paiementsMixtes");
    v.modePaiement = r.enumValue<ModePaiement>(QStringLiteral("modePaiement"));
    v.createdAt = r.dateTime(QStringLiteral("createdAt"));
    v.annule = r.optFlag(QStringLiteral("annule")).value_or(false);
    // Present but unknown reads as autre; absent stays without reason.
    if (r.optText(QStringLiteral("motifAnnulation")))
        v.motifAnnulation = r.enumValue<MotifAnnulation>(QStringLiteral("motifAnnulation"));
    v.annuleLe = r.optDateTime(QStringLiteral("annuleLe"));
    v.synced = r.optFlag(QStringLiteral("synced")).value_or(false);
    v.syncReversed = r.optFlag(QStringLiteral("syncReversed")).value_or(false);
    return v;
}

QJsonObject Vente::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id}};
    putIfSet(o, QStringLiteral("caisseId"), caisseId);
    putIfSet(o, QStringLiteral("serveurNom"), serveurNom);
    putIfSet(o, QStringLiteral("reservationId"), reservationId);
    putIfSet(o, QStringLiteral("clientNom"), clientNom);
    putIfSet(o, QStringLiteral("clientTel"), clientTel);
    o.insert(QStringLiteral("lignes"), writeRecords(lignes));
    o.insert(QStringLiteral("total"), total);
    o.insert(QStringLiteral("totalBrut"), totalBrut);
    if (remise)
        o.insert(QStringLiteral("remise"), remise->toJson());
    o.insert(QStringLiteral("recuWaSent"), recuWaSent);
    if (paiementsMixtes)
        o.insert(QStringLiteral("paiementsMixtes"), writeRecords(*paiementsMixtes));
    o.insert(QStringLiteral("modePaiement"), enumName(modePaiement));
    o.insert(QStringLiteral("createdAt"), createdAt);
    if (annule)
        o.insert(QStringLiteral("annule"), true);
    if (motifAnnulation)
        o.insert(QStringLiteral("motifAnnulation"), enumName(*motifAnnulation));
    putIfSet(o, QStringLiteral("annuleLe"), annuleLe);
    o.insert(QStringLiteral("synced"), synced);
    if (syncReversed)
        o.insert(QStringLiteral("syncReversed"), true);
    return o;
}

// ---- Produit

Produit Produit::fromJson(const QJsonObject& json) {
    JsonReader r(json, "Produit");
    Produit p;
    p.id = r.text(QStringLiteral("id"));
    p.nom = r.text(QStringLiteral("nom"));
    p.categorie = r.enumValue<CategorieProduit>(QStringLiteral("categorie"));
    p.prix = r.real(QStringLiteral("prix"));
    p.stock = r.optInteger(QStringLiteral("stock"));
    p.imageUrl = r.optText(QStringLiteral("imageUrl"));
    return p;
}

QJsonObject Produit::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("nom"), nom},
                  {QStringLiteral("categorie"), enumName(categorie)},
                  {QStringLiteral("prix"), prix}};
    putIfSet(o, QStringLiteral("stock"), stock);
    putIfSet(o, QStringLiteral("imageUrl"), imageUrl);
    return o;
}

// ---- Caisse

Caisse Caisse::fromJson(const QJsonObject& json) {
    JsonReader r(json, "Caisse");
    return {r.text(QStringLiteral("id")), r.text(QStringLiteral("nom")),
            r.dateTime(QStringLiteral("createdAt"))};
}

QJsonObject Caisse::toJson() const {
    return {
        {QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("createdAt"), createdAt}};
}

// ---- Serveur

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray hashPin(const QString& pin, const QByteArray& salt) {
    return pbkdf2HmacSha256(pin.toUtf8(), salt, Serveur::kPinIterations, kHashBytes);
}

} // namespace

void Serveur::definirPin(const QString& pin) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    pinSalt = QString::fromLatin1(salt.toBase64());
    pinHash = QString::fromLatin1(hashPin(pin, salt).toBase64());
}

bool Serveur::verifierPin(const QString& pin) const {
    const auto salt =
        QByteArray::fromBase64Encoding(pinSalt.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(pinHash.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return false;
    return constantTimeEquals(hashPin(pin, salt.decoded), hash.decoded);
}

Serveur Serveur::fromJson(const QJsonObject& json, bool* pinEnClair) {
    JsonReader r(json, "Serveur");
    Serveur s;
    s.id = r.text(QStringLiteral("id"));
    s.nom = r.text(QStringLiteral("nom"));
    const auto hash = r.optText(QStringLiteral("pinHash"));
    const auto clair = r.optText(QStringLiteral("pin"));
    if (!hash && clair) {
        s.definirPin(*clair);
        if (pinEnClair)
            *pinEnClair = true;
        return s;
    }
    s.pinSalt = r.text(QStringLiteral("pinSalt"));
    s.pinHash = r.text(QStringLiteral("pinHash"));
    if (clair && pinEnClair)
        *pinEnClair = true; // a stray clear copy beside the hash is dropped too
    return s;
}

QJsonObject Serveur::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("pinSalt"), pinSalt},
            {QStringLiteral("pinHash"), pinHash}};
}

// ---- PosClient

PosClient PosClient::fromJson(const QJsonObject& json) {
    JsonReader r(json, "PosClient");
    return {r.optText(QStringLiteral("nom")).value_or(QString()),
            r.optText(QStringLiteral("tel")).value_or(QString())};
}

QJsonObject PosClient::toJson() const {
    return {{QStringLiteral("nom"), nom}, {QStringLiteral("tel"), tel}};
}

// ---- CmdLigne

CmdLigne CmdLigne::copyWith(StatutCmdLigne nouveau) const {
    CmdLigne c = *this;
    c.statut = nouveau;
    return c;
}

CmdLigne CmdLigne::fromJson(const QJsonObject& json) {
    JsonReader r(json, "CmdLigne");
    return {r.text(QStringLiteral("nomProduit")), r.real(QStringLiteral("prixUnitaire")),
            r.integer(QStringLiteral("quantite")), r.enumValue<StatutCmdLigne>(QStringLiteral("statut"))};
}

QJsonObject CmdLigne::toJson() const {
    return {{QStringLiteral("nomProduit"), nomProduit},
            {QStringLiteral("prixUnitaire"), prixUnitaire},
            {QStringLiteral("quantite"), quantite},
            {QStringLiteral("statut"), enumName(statut)}};
}

// ---- TableResto

double TableResto::totalCommande() const {
    double total = 0;
    for (const auto& l : commande)
        total += l.prixUnitaire * l.quantite;
    return total;
}

TableResto TableResto::copyWith(std::optional<QList<CmdLigne>> nouvelleCommande,
                                std::optional<StatutTable> nouveauStatut) const {
    TableResto t = *this;
    if (nouvelleCommande)
        t.commande = std::move(*nouvelleCommande);
    if (nouveauStatut)
        t.statut = *nouveauStatut;
    return t;
}

TableResto TableResto::fromJson(const QJsonObject& json) {
    JsonReader r(json, "TableResto");
    TableResto t;
    t.numero = r.integer(QStringLiteral("numero"));
    t.statut = r.enumValue<StatutTable>(QStringLiteral("statut"));
    t.serveurId = r.optText(QStringLiteral("serveurId"));
    if (auto commande = r.optArray(QStringLiteral("commande")))
        t.commande = readRecords<CmdLigne>(*commande, "TableResto.commande");
    return t;
}

QJsonObject TableResto::toJson() const {
    QJsonObject o{{QStringLiteral("numero"), numero}, {QStringLiteral("statut"), enumName(statut)}};
    putIfSet(o, QStringLiteral("serveurId"), serveurId);
    o.insert(QStringLiteral("commande"), writeRecords(commande));
    return o;
}

// ---- LignePanier

LignePanier LignePanier::fromJson(const QJsonObject& json) {
    JsonReader r(json, "LignePanier");
    const double quantite = r.real(QStringLiteral("quantite"));
    if (!std::isfinite(quantite) || std::abs(quantite) > 1e9)
        r.fail(QStringLiteral("quantite"), "hors limites");
    return {Produit::fromJson(r.object(QStringLiteral("produit"))), static_cast<int>(std::trunc(quantite))};
}

QJsonObject LignePanier::toJson() const {
    return {{QStringLiteral("produit"), produit.toJson()}, {QStringLiteral("quantite"), quantite}};
}
