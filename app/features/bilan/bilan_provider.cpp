#include "features/bilan/bilan_provider.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/pos/pos_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace bilan {

namespace {

QDateTime createdAt(const Vente& v) {
    return QDateTime::fromString(v.createdAt, Qt::ISODateWithMs);
}

bool within(const QDateTime& t, const QDateTime& from, const QDateTime& to) {
    return t.isValid() && from <= t && t < to;
}

// Entries keyed by name, in the order each name was first met.
template <typename Stat>
Stat& entry(QList<Stat>& stats, QHash<QString, qsizetype>& index, const QString& key) {
    const auto it = index.constFind(key);
    if (it != index.constEnd())
        return stats[*it];
    index.insert(key, stats.size());
    stats.append(Stat{});
    return stats.last();
}

// Largest first; equal values keep their order of first appearance.
template <typename Stat, typename Key> void largestFirst(QList<Stat>& stats, Key key) {
    std::stable_sort(stats.begin(), stats.end(),
                     [&](const Stat& a, const Stat& b) { return key(a) > key(b); });
}

[[noreturn]] void badShape(const char* what) {
    throw FormatError(QStringLiteral("Bilan : ") + QString::fromLatin1(what));
}

double number(const QJsonObject& o, const QString& key, const char* what) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        badShape(what);
    return v.toDouble();
}

QString text(const QJsonObject& o, const QString& key, const QString& fallback, const char* what) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        badShape(what);
    return v.toString();
}

// A list key: absent or null reads as empty; each item must be an object.
QList<QJsonObject> objects(const QJsonObject& o, const QString& key, const char* what) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        badShape(what);
    QList<QJsonObject> out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isObject())
            badShape(what);
        out.append(item.toObject());
    }
    return out;
}

int wholeTowardZero(double v) {
    return static_cast<int>(std::trunc(v));
}

} // namespace

QString modeLabel(ModePaiement mode) {
    return mode == ModePaiement::carte ? QStringLiteral("Carte") : pos_models::enumLabel(mode);
}

QList<Vente> _toutesLesVentes() {
    QStringList caisses{pos_models::kCaisseDefautId};
    for (const Caisse& caisse : pos_models::loadCaisses())
        if (!caisses.contains(caisse.id))
            caisses.append(caisse.id);
    QList<Vente> ventes;
    for (const QString& caisse : std::as_const(caisses))
        ventes.append(pos_models::loadVentesCaisse(caisse));
    return ventes;
}

double _sommeSur(const QList<Vente>& ventes, const QDateTime& from, const QDateTime& to) {
    double somme = 0;
    for (const Vente& v : ventes)
        if (!v.annule && within(createdAt(v), from, to))
            somme += v.total;
    return somme;
}

BilanData calculer(const QList<Vente>& ventes, const BilanRange& periode) {
    BilanData out;
    QHash<QString, qsizetype> serveurs, produits;
    QList<ModeStat> modes;
    QHash<QString, qsizetype> modeIndex;
    QList<ProduitStat> tousProduits;
    const qint64 length = periode.start.msecsTo(periode.end);
    const QDateTime previousStart = periode.start.addMSecs(-length);
    for (const Vente& v : ventes) {
        if (v.annule)
            continue;
        const QDateTime t = createdAt(v);
        if (within(t, previousStart, periode.start))
            out.totalPrecedent += v.total;
        if (!within(t, periode.start, periode.end))
            continue;
        out.total += v.total;
        ++out.nbVentes;

        QString nom = v.serveurNom.value_or(QString()).trimmed();
        if (nom.isEmpty())
            nom = QStringLiteral("Comptoir");
        ServeurStat& serveur = entry(out.parServeur, serveurs, nom);
        serveur.nom = nom;
        serveur.total += v.total;
        ++serveur.nb;

        for (const LigneVente& l : v.lignes) {
            ProduitStat& produit = entry(tousProduits, produits, l.nomProduit);
            produit.nom = l.nomProduit;
            produit.quantite += l.quantite;
            produit.montant += l.prixUnitaire * l.quantite;
        }

        auto addMode = [&](ModePaiement mode, double montant) {
            const QString label = modeLabel(mode);
            ModeStat& stat = entry(modes, modeIndex, label);
            stat.label = label;
            stat.montant += montant;
        };
        if (v.paiementsMixtes && !v.paiementsMixtes->isEmpty()) {
            for (const PaiementLigne& p : *v.paiementsMixtes)
                addMode(p.mode, p.montant);
        } else {
            addMode(v.modePaiement, v.total);
        }
    }
    largestFirst(out.parServeur, [](const ServeurStat& s) { return s.total; });
    largestFirst(tousProduits, [](const ProduitStat& p) { return p.quantite; });
    out.topProduits = tousProduits.mid(0, 5);
    largestFirst(modes, [](const ModeStat& m) { return m.montant; });
    out.parMode = modes;
    return out;
}

BilanData fromServerAnswer(const QJsonValue& answer) {
    if (!answer.isObject())
        badShape("la réponse n'est pas un objet");
    const QJsonObject o = answer.toObject();
    BilanData out;
    for (const QJsonObject& item : objects(o, QStringLiteral("parServeur"), "parServeur"))
        out.parServeur.append({text(item, QStringLiteral("nom"), QStringLiteral("Comptoir"), "nom"),
                               number(item, QStringLiteral("total"), "total"),
                               wholeTowardZero(number(item, QStringLiteral("nb"), "nb"))});
    for (const QJsonObject& item : objects(o, QStringLiteral("parMode"), "parMode"))
        out.parMode.append({text(item, QStringLiteral("label"), QStringLiteral("Autre"), "label"),
                            number(item, QStringLiteral("montant"), "montant")});
    out.total = number(o, QStringLiteral("total"), "total");
    out.nbVentes = wholeTowardZero(number(o, QStringLiteral("nbVentes"), "nbVentes"));
    out.totalPrecedent = number(o, QStringLiteral("totalPrecedent"), "totalPrecedent");
    return out;
}

QString queryTime(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace bilan

namespace {

// Built outside the coroutine: GCC 12 mishandles braced temporaries across a suspension.
QueryParams bilanQuery(const BilanRange& periode) {
    return {{QStringLiteral("from"), bilan::queryTime(periode.start)},
            {QStringLiteral("to"), bilan::queryTime(periode.end)}};
}

} // namespace

const FutureProviderFamily<BilanData, BilanRange> bilanProvider{
    [](Ref, BilanRange periode) -> QCoro::Task<BilanData> {
        co_return bilan::calculer(bilan::_toutesLesVentes(), periode);
    },
    {.autoDispose = true}};

const FutureProviderFamily<BilanData, BilanRange> serverBilanProvider{
    [](Ref, BilanRange periode) -> QCoro::Task<BilanData> {
        const QueryParams query = bilanQuery(periode);
        const QJsonValue answer = co_await apiClient().get(bilan::kBilanPosPath, query);
        co_return bilan::fromServerAnswer(answer);
    },
    {.autoDispose = true}};
