#include "features/pos/backoffice/historique_data.h"

#include "core/json/local_stamps.h"
#include "features/pos/pos_storage.h"

#include <QHash>
#include <algorithm>

const FutureProviderFamily<QList<Vente>, QString> ventesCaisseProvider{
    [](Ref, QString caisseId) -> QCoro::Task<QList<Vente>> {
        co_return pos_models::loadVentesCaisse(caisseId);
    },
    {.autoDispose = true}};

namespace historique {

Journee journee(const QList<Vente>& ventes, const QDate& jour) {
    // The day's bounds as instants, and each sale's stamp read once (also for the sort).
    const qint64 from = QDateTime(jour, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(jour.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    LocalStamps stamps;
    QList<std::pair<qint64, qsizetype>> kept;
    Journee out;
    out.source = ventes;
    for (qsizetype i = 0; i < ventes.size(); ++i) {
        const Vente& v = ventes[i];
        const std::optional<qint64> at = stamps.instant(v.createdAt);
        if (!at || *at < from || *at >= to)
            continue;
        kept.append({*at, i});
        if (v.annule) {
            ++out.nbAnnulees;
        } else {
            ++out.nbValides;
            out.total += v.total;
        }
    }
    // Newest first; equal stamps keep their recording order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out.ordre.reserve(kept.size());
    for (const auto& [at, i] : kept)
        out.ordre.append(i);
    return out;
}

bool filtre(const Vente& vente, std::optional<CategorieProduit> categorie) {
    if (!categorie)
        return true;
    return std::any_of(vente.lignes.begin(), vente.lignes.end(),
                       [&](const LigneVente& l) { return l.categorie == *categorie; });
}

bool annulerVente(const QString& caisseId, const QString& venteId, MotifAnnulation motif) {
    const QHash<QString, Vente::Changes> changes{
        {venteId, {.annule = true, .annuleLe = pos_models::maintenant(), .motifAnnulation = motif}}};
    // A sale is cancelled once: a second, stale page keeps the first motif and moment.
    return pos_models::marquerVentes(caisseId, changes, [](const Vente& v) { return !v.annule; })
        .contains(venteId);
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<StockNonRendu> rendreStock(QString caisseId, QList<LigneVente> lignes) {
    StockNonRendu out;
    QList<Produit> produits;
    try {
        produits = co_await pos_models::loadProduitsBackend(caisseId);
    } catch (...) {
        out.erreur = std::current_exception();
        co_return out;
    }
    // One update per product, with every line sold as it.
    QList<std::pair<qsizetype, qint64>> rendus; // position in `produits`, quantity
    for (const LigneVente& l : std::as_const(lignes)) {
        const auto sameProduct = [&l](const Produit& p) {
            return p.nom == l.nomProduit && p.categorie == l.categorie;
        };
        const auto it = std::find_if(produits.cbegin(), produits.cend(), sameProduct);
        if (it == produits.cend() || std::find_if(it + 1, produits.cend(), sameProduct) != produits.cend()) {
            // No product, or several, answer to the line: which stock to raise is unknown.
            if (!out.produits.contains(l.nomProduit))
                out.produits << l.nomProduit;
            continue;
        }
        if (!it->stock)
            continue;
        const qsizetype at = it - produits.cbegin();
        const auto known =
            std::find_if(rendus.begin(), rendus.end(), [at](const auto& r) { return r.first == at; });
        if (known != rendus.end())
            known->second += l.quantite;
        else
            rendus.append({at, l.quantite});
    }
    for (const auto& [at, quantite] : std::as_const(rendus)) {
        const Produit produit = produits.at(at);
        const qint64 stock = qint64(*produit.stock) + quantite;
        try {
            co_await pos_models::updateStockBackend(produit.id, stock);
        } catch (...) {
            if (!out.erreur)
                out.erreur = std::current_exception();
            out.produits << produit.nom;
        }
    }
    co_return out;
}

bool pinDeServeur(const QList<Serveur>& serveurs, const QString& pin) {
    bool match = false;
    for (const Serveur& s : serveurs)
        match = s.verifierPin(pin) || match; // no short cut: each server's hash is computed
    return match;
}

} // namespace historique
