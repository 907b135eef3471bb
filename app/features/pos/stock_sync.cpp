#include "features/pos/stock_sync.h"

#include "core/api/api_exception.h"
#include "features/pos/pos_storage.h"

#include <QHash>
#include <algorithm>

namespace stock_sync {

namespace {

using pos_models::kStockMax;

int borne(qint64 stock) {
    return int(std::clamp<qint64>(stock, 0, kStockMax));
}

// The till's product a change names: by id where the line kept it, else the one
// product of that name and category. None when no single product answers.
const Produit* produitDe(const QList<Produit>& produits, const StockMaj& m) {
    if (m.produitId) {
        const auto it = std::find_if(produits.cbegin(), produits.cend(),
                                     [&m](const Produit& p) { return p.id == *m.produitId; });
        return it == produits.cend() ? nullptr : &*it;
    }
    const auto same = [&m](const Produit& p) { return p.nom == m.nomProduit && p.categorie == m.categorie; };
    const auto it = std::find_if(produits.cbegin(), produits.cend(), same);
    if (it == produits.cend() || std::find_if(it + 1, produits.cend(), same) != produits.cend())
        return nullptr;
    return &*it;
}

void stocker(const QString& caisseId, const QString& venteId, const QList<StockMaj>& stock) {
    Vente::Changes change;
    change.stock = stock;
    pos_models::marquerVentes(caisseId, {{venteId, change}});
}

bool produitDisparu(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const ApiException& e) {
        return e.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<Issue> appliquer(QString caisseId, Vente vente) {
    Issue issue;
    if (!vente.stock)
        co_return issue;
    QList<StockMaj> maj = *vente.stock;
    const bool annule = vente.annule;
    // Read when a value is to be computed, then kept up to date with each write's answer.
    std::optional<QList<Produit>> produits;
    for (qsizetype i = 0; i < maj.size(); ++i) {
        for (const bool retour : {false, true}) {
            // Read by index after each suspension: no reference into the list is kept.
            if (retour ? !maj[i].aRendre(annule) : !maj[i].aVendre(annule))
                continue;
            if (!(retour ? maj[i].rendu : maj[i].ecrit)) {
                if (!produits) {
                    try {
                        QList<Produit> lus = co_await pos_models::loadProduitsBackend(caisseId);
                        produits = std::move(lus);
                    } catch (...) {
                        issue.complet = false;
                        issue.erreur = std::current_exception();
                        co_return issue;
                    }
                }
                StockMaj& m = maj[i];
                const Produit* produit = produitDe(*produits, m);
                if (!produit || !produit->stock) {
                    // Gone, or no longer followed: nothing to write for it.
                    if (retour) {
                        m.remis = true;
                        m.introuvable = !produit;
                    } else {
                        m.retire = 0;
                    }
                    stocker(caisseId, vente.id, maj);
                    continue;
                }
                m.produitId = produit->id;
                const qint64 ecart = retour ? qint64(*m.retire) : -qint64(m.quantite);
                (retour ? m.rendu : m.ecrit) = borne(qint64(*produit->stock) + ecart);
                // Kept before it is sent: a lost answer sends this value again.
                stocker(caisseId, vente.id, maj);
            }
            const QString produitId = maj[i].produitId.value_or(QString());
            const int stock = *(retour ? maj[i].rendu : maj[i].ecrit);
            std::optional<Produit> repondu;
            std::exception_ptr echec;
            try {
                Produit p = co_await pos_models::updateStockBackend(produitId, stock);
                repondu = std::move(p);
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec && !produitDisparu(echec)) {
                // Kept for the next run; the other products go on.
                issue.complet = false;
                if (!issue.erreur)
                    issue.erreur = echec;
                continue;
            }
            StockMaj& fait = maj[i];
            if (retour) {
                fait.remis = true;
                fait.introuvable = !repondu;
            } else {
                fait.retire = repondu ? fait.quantite : 0;
            }
            issue.ecrit = issue.ecrit || repondu;
            if (repondu && produits)
                for (Produit& p : *produits)
                    if (p.id == repondu->id)
                        p.stock = repondu->stock;
            stocker(caisseId, vente.id, maj);
        }
    }
    co_return issue;
}

} // namespace stock_sync
