/*
 * Turns sales stored on the device, or the backend's JSON answer, into one summary: totals,
 * previous-period total, and rankings by serveur, product and payment mode. On the device side an
 * Aggregate takes one sale at a time: place decides whether the sale counts, then serveur, ligne
 * and mode split it into groups, and finish sorts them. calculer feeds it parsed sales,
 * calculerStocke raw JSON. A backend answer bypasses the Aggregate and is only checked and copied.
 * The two providers at the end wrap calculerStocke and fromServerAnswer.
 */
#include "features/bilan/bilan_provider.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/json/local_stamps.h"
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

// With bounds 08:00 and 12:00, a sale at 08:00 counts and one at 12:00 does not, so two adjacent
// periods never share a sale.
bool within(const QDateTime& t, const QDateTime& from, const QDateTime& to) {
    return t.isValid() && from <= t && t < to;
}

// Entries keyed by name, in the order each name was first met.
template <typename Stat>
Stat& entry(QList<Stat>& stats, QHash<QString, qsizetype>& index, const QString& key) {
    // The index holds positions rather than pointers because a later append may reallocate the
    // list; for the same reason a caller must be done with the returned reference before asking
    // for another entry. Positions stay right only while the list is unsorted, which is why
    // sorting waits for Aggregate::finish.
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
    // A missing or null figure counts as 0, while a value of another type, such as a number sent
    // as a string, throws FormatError.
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

namespace {

// Till "default" comes first and is not repeated when the listed tills also hold it; otherwise its
// sales would be counted twice.
QStringList caissesDuBilan() {
    QStringList caisses{pos_models::kCaisseDefautId};
    for (const Caisse& caisse : pos_models::loadCaisses())
        if (!caisses.contains(caisse.id))
            caisses.append(caisse.id);
    return caisses;
}

// The figures of a period and of the one of the same length before it, sale by sale.
class Aggregate {
public:
    // The previous period ends where this one starts and has the same length in milliseconds: for
    // 10 to 15 it runs from 5 to 10. Its initialiser reads m_start and m_end, so the three fields
    // must stay declared in that order.
    explicit Aggregate(const BilanRange& periode)
        : m_start(periode.start.toMSecsSinceEpoch()), m_end(periode.end.toMSecsSinceEpoch()),
          m_previousStart(m_start - (m_end - m_start)) {}

    // Counts a valid sale's total where it falls; true when it falls in the period.
    bool place(qint64 at, double total) {
        // A sale of the previous period adds to totalPrecedent and then yields false, so the
        // caller puts it in no group.
        if (m_previousStart <= at && at < m_start)
            m_out.totalPrecedent += total;
        if (at < m_start || at >= m_end)
            return false;
        m_out.total += total;
        ++m_out.nbVentes;
        return true;
    }
    void serveur(const QString& serveurNom, double total) {
        // Trimming before the lookup puts blank names and sales without a name in the same
        // "Comptoir" entry.
        QString nom = serveurNom.trimmed();
        if (nom.isEmpty())
            nom = QStringLiteral("Comptoir");
        ServeurStat& s = entry(m_out.parServeur, m_serveurs, nom);
        s.nom = nom;
        s.total += total;
        ++s.nb;
    }
    // Products are grouped by exact name, without trimming. The same name sold at two prices
    // shares one entry, whose amount adds up what each line comes to.
    void ligne(const QString& nomProduit, double prixUnitaire, int quantite) {
        ProduitStat& p = entry(m_produits, m_produitIndex, nomProduit);
        p.nom = nomProduit;
        p.quantite += quantite;
        p.montant += montantLigne(prixUnitaire, quantite);
    }
    void mode(ModePaiement mode, double montant) {
        const QString label = modeLabel(mode);
        ModeStat& m = entry(m_modes, m_modeIndex, label);
        m.label = label;
        m.montant += montant;
    }
    // To be called once, last: sorting moves the entries and leaves the position indexes stale.
    // The product list is cut after the sort, so the five kept are those with the highest
    // quantities, not the highest amounts.
    BilanData finish() {
        largestFirst(m_out.parServeur, [](const ServeurStat& s) { return s.total; });
        largestFirst(m_produits, [](const ProduitStat& p) { return p.quantite; });
        m_out.topProduits = m_produits.mid(0, 5);
        largestFirst(m_modes, [](const ModeStat& m) { return m.montant; });
        m_out.parMode = m_modes;
        return m_out;
    }

private:
    qint64 m_start, m_end, m_previousStart;
    BilanData m_out;
    QHash<QString, qsizetype> m_serveurs, m_produitIndex, m_modeIndex;
    QList<ProduitStat> m_produits;
    QList<ModeStat> m_modes;
};

// Strict reads of the few fields the summary needs from a stored sale.
const QJsonValue field(const QJsonObject& o, QLatin1StringView key) {
    return o.value(key);
}
[[noreturn]] void badSale(const char* key) {
    throw FormatError(QStringLiteral("Vente : « %1 » illisible").arg(QLatin1StringView(key)));
}
QString saleText(const QJsonObject& o, const char* key, bool required) {
    const QJsonValue v = field(o, QLatin1StringView(key));
    if (v.isString())
        return v.toString();
    if ((v.isUndefined() || v.isNull()) && !required)
        return {};
    badSale(key);
}
double saleNumber(const QJsonObject& o, const char* key) {
    const QJsonValue v = field(o, QLatin1StringView(key));
    if (!v.isDouble())
        badSale(key);
    return v.toDouble();
}
QJsonArray saleArray(const QJsonObject& o, const char* key) {
    const QJsonValue v = field(o, QLatin1StringView(key));
    if (v.isArray())
        return v.toArray();
    if (v.isUndefined() || v.isNull())
        return {};
    badSale(key);
}
QJsonObject saleObject(const QJsonValue& v) {
    if (!v.isObject())
        throw FormatError("Vente : élément qui n'est pas un objet");
    return v.toObject();
}
// A name that matches no mode takes the enum's fallback instead of failing the whole summary.
ModePaiement saleMode(const QString& name) {
    return pos_models::enumFromName<ModePaiement>(name).value_or(PosEnumInfo<ModePaiement>::fallback);
}

} // namespace

QList<Vente> _toutesLesVentes() {
    QList<Vente> ventes;
    for (const QString& caisse : caissesDuBilan())
        ventes.append(pos_models::loadVentesCaisse(caisse));
    return ventes;
}

double _sommeSur(const QList<Vente>& ventes, const QDateTime& from, const QDateTime& to) {
    double somme = 0;
    for (const Vente& v : ventes)
        if (!v.annule && within(createdAt(v), from, to))
            somme += v.shownTotal();
    return somme;
}

BilanData calculer(const QList<Vente>& ventes, const BilanRange& periode) {
    Aggregate sums(periode);
    for (const Vente& v : ventes) {
        const QDateTime t = createdAt(v);
        // The order of the tests matters: place adds to the totals as it answers, so cancelled and
        // undated sales must be turned away before it is called.
        if (v.annule || !t.isValid() || !sums.place(t.toMSecsSinceEpoch(), v.shownTotal()))
            continue;
        sums.serveur(v.serveurNom.value_or(QString()), v.shownTotal());
        for (const LigneVente& l : v.lignes)
            sums.ligne(l.nomProduit, l.prixUnitaire, l.quantite);
        // A split payment is spread over its parts by their own amounts, and the sale's total goes
        // to its single mode only when there are no parts. A sale of 5000 paid as 3000 and 2000
        // adds those two amounts to their respective modes.
        if (v.paiementsMixtes && !v.paiementsMixtes->isEmpty())
            for (const PaiementLigne& p : *v.paiementsMixtes)
                sums.mode(p.mode, p.montant);
        else
            sums.mode(v.modePaiement, v.shownTotal());
    }
    return sums.finish();
}

// Works on the raw JSON without building Vente objects. One malformed value among the fields it
// reads throws FormatError, and no summary comes out even if the other sales are fine. The lines
// and payments of cancelled sales, or of sales outside the period, are not looked at.
BilanData calculerStocke(const BilanRange& periode) {
    Aggregate sums(periode);
    LocalStamps stamps;
    for (const QString& caisse : caissesDuBilan()) {
        const QJsonArray ventes = pos_models::ventesCaisseStockees(caisse);
        for (const QJsonValue& value : ventes) {
            const QJsonObject o = saleObject(value);
            const QJsonValue annule = o.value(QLatin1StringView("annule"));
            if (!annule.isUndefined() && !annule.isNull() && !annule.isBool())
                badSale("annule");
            if (annule.toBool())
                continue;
            // A missing createdAt throws, but a text that gives no instant only leaves the sale
            // out, as calculer does with an invalid date.
            const std::optional<qint64> at = stamps.instant(saleText(o, "createdAt", true));
            // As the sale shows it (Vente::shownTotal).
            const double total = wholeFrancs(saleNumber(o, "total"));
            if (!at || !sums.place(*at, total))
                continue;
            sums.serveur(saleText(o, "serveurNom", false), total);
            for (const QJsonValue& l : saleArray(o, "lignes")) {
                const QJsonObject ligne = saleObject(l);
                sums.ligne(saleText(ligne, "nomProduit", true), saleNumber(ligne, "prixUnitaire"),
                           static_cast<int>(saleNumber(ligne, "quantite")));
            }
            const QJsonArray mixtes = saleArray(o, "paiementsMixtes");
            if (mixtes.isEmpty()) {
                sums.mode(saleMode(saleText(o, "modePaiement", false)), total);
                continue;
            }
            for (const QJsonValue& p : mixtes) {
                const QJsonObject paiement = saleObject(p);
                sums.mode(saleMode(saleText(paiement, "mode", false)), saleNumber(paiement, "montant"));
            }
        }
    }
    return sums.finish();
}

// The lists keep the order in which they were sent, and topProduits stays empty because no key is
// read for it. Absent keys leave zeros and empty lists, so an empty object gives an empty summary
// rather than an error.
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

// The text carries no zone, so the time is converted first: its digits must already be those of
// the local clock.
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
    [](Ref, BilanRange periode) -> QCoro::Task<BilanData> { co_return bilan::calculerStocke(periode); },
    {.autoDispose = true}};

const FutureProviderFamily<BilanData, BilanRange> serverBilanProvider{
    [](Ref, BilanRange periode) -> QCoro::Task<BilanData> {
        // A named local, so the parameters stay alive in the coroutine frame while the request is
        // awaited.
        const QueryParams query = bilanQuery(periode);
        const QJsonValue answer = co_await apiClient().get(bilan::kBilanPosPath, query);
        co_return bilan::fromServerAnswer(answer);
    },
    {.autoDispose = true}};
