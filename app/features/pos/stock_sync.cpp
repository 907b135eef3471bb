#include "features/pos/stock_sync.h"

#include "core/api/api_exception.h"
#include "features/pos/pos_storage.h"

#include <algorithm>

namespace stock_sync {

namespace {

using pos_models::kStockMax;

int borne(qint64 stock) {
    return int(std::clamp<qint64>(stock, 0, kStockMax));
}

// The device product of the till's import that a change names: made before the
// import, it names the device's id, which no product of the backend holds.
std::optional<pos_models::ProduitImporte> importeDe(const QString& caisseId, const StockMaj& m) {
    if (!m.produitId)
        return std::nullopt;
    std::optional<pos_models::ProduitImporte> importe = pos_models::produitImporte(caisseId, *m.produitId);
    if (!importe || importe->nom != m.nomProduit || importe->categorie != m.categorie)
        return std::nullopt;
    return importe;
}

// The till's product a change names: by id where the line kept it (a device
// product's, the one its import became), else the one product of that name and
// category. None when no single product answers.
const Produit* produitDe(const QList<Produit>& produits, const StockMaj& m,
                         const std::optional<pos_models::ProduitImporte>& importe) {
    if (m.produitId) {
        if (importe && !importe->produitId)
            return nullptr; // no read has found it on the backend
        const QString id = importe ? *importe->produitId : *m.produitId;
        const auto it =
            std::find_if(produits.cbegin(), produits.cend(), [&id](const Produit& p) { return p.id == id; });
        return it == produits.cend() ? nullptr : &*it;
    }
    const auto same = [&m](const Produit& p) { return p.nom == m.nomProduit && p.categorie == m.categorie; };
    const auto it = std::find_if(produits.cbegin(), produits.cend(), same);
    if (it == produits.cend() || std::find_if(it + 1, produits.cend(), same) != produits.cend())
        return nullptr;
    return &*it;
}

// What a try of the sale's change took off, had it landed: fewer than the sale
// where the stock read held fewer.
int retireParEssai(int lu, int ecrit, int quantite) {
    return std::clamp(lu - ecrit, 0, quantite);
}

// What the sale's change took off once a try under its key is answered with the
// stock it holds: the try that sent that value is the one carried out. When the
// answer names no stock, or tries that took off different amounts sent it, the
// most any of them takes off.
int retireApresReponse(const StockMaj& m, std::optional<int> repondu) {
    std::optional<int> retire;
    if (repondu) {
        for (const EssaiStock& e : m.essais) {
            if (e.ecrit != *repondu)
                continue;
            const int unites = retireParEssai(e.lu, e.ecrit, m.quantite);
            if (retire && *retire != unites)
                return m.retireAuPlus.value_or(m.quantite);
            retire = unites;
        }
    }
    return retire.value_or(m.retireAuPlus.value_or(m.quantite));
}

void stocker(const QString& caisseId, const QString& venteId, const QList<StockMaj>& stock) {
    Vente::Changes change;
    change.stock = stock;
    pos_models::marquerVentes(caisseId, {{venteId, change}});
}

// What became of a write that failed.
enum class Echec {
    Disparu,  // the product is gone (404)
    Refuse,   // refused for good: sending it again would never pass
    Repondu,  // answered otherwise (503, 401, 408, 429…): nothing was carried out
    NonParti, // the request never left the device
    Perdu,    // sent, its answer lost, or answered 500, 502, 504: it may have landed
};

Echec echecDe(const std::exception_ptr& error) {
    if (mayHaveLanded(error))
        return Echec::Perdu;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (e.statusCode() == 404)
            return Echec::Disparu;
        return refusDefinitif(error) ? Echec::Refuse : Echec::Repondu;
    } catch (...) {
        return Echec::NonParti; // a request that never left the device
    }
}

// The change's write for the sale (or its cancellation) is over, `unites` taken off
// (or given back when `retour`); the values of the write in flight are dropped.
void terminer(StockMaj& m, bool retour, int unites) {
    m.nonAbouti = false;
    if (retour) {
        m.remis = true;
        m.rendu = std::nullopt;
        m.luRendu = std::nullopt;
    } else {
        m.retire = unites;
        m.ecrit = std::nullopt;
        m.lu = std::nullopt;
        m.retireAuPlus = std::nullopt;
        m.essais.clear();
    }
}

// The write was answered, or never left: the backend carried nothing out.
bool pasArrive(Echec echec) {
    return echec == Echec::Repondu || echec == Echec::NonParti;
}

// The write in flight as the session ended did not land: marked so on the sale
// where it is stored, only while its change still holds the value that write sent
// (the lists set aside with their account are out of reach, and stay as they were).
void marquerNonAbouti(const QString& caisseId, const QString& venteId, QList<StockMaj> maj, qsizetype i,
                      bool retour) {
    const std::optional<int> envoye = retour ? maj[i].rendu : maj[i].ecrit;
    maj[i].nonAbouti = true;
    Vente::Changes change;
    change.stock = maj;
    pos_models::marquerVentes(caisseId, {{venteId, change}}, [&](const Vente& stored) {
        if (!stored.stock || stored.stock->size() != maj.size())
            return false;
        const StockMaj& m = (*stored.stock)[i];
        return !m.nonAbouti && (retour ? m.rendu : m.ecrit) == envoye;
    });
}

} // namespace

bool refusDefinitif(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.statusCode() >= 400 && refusedForGood(e.statusCode());
    } catch (...) {
        return false;
    }
}

QString cleDe(const QString& venteId, qsizetype index, bool retour) {
    return u"stock-" + pos_models::installationId() + u'-' + venteId + u'-' + QString::number(index) +
           (retour ? u"-retour" : u"-vente");
}

QString produitCle(const StockMaj& m) {
    if (m.produitId)
        return u"id:" + *m.produitId;
    return u"nom:" + pos_models::enumName(m.categorie) + u':' + m.nomProduit;
}

Reprise apresReponsePerdue(int lu, int envoye, std::optional<int> depart) {
    if (lu == envoye)
        return Reprise::Faite;
    if (!depart || lu == *depart)
        return Reprise::AEcrire;
    // Another device wrote since: the stock read holds its change on top of ours
    // or on top of the value we started from, and nothing tells which. Taken as
    // landed, at worst this change is lost; written again, it would be counted
    // twice if it had landed. Only tries sent without the change's own key get
    // here (see DEVELOPING.md, "A stock write whose answer was lost").
    return Reprise::Faite;
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<Issue> appliquer(QString caisseId, Vente vente, Cancellation session, QSet<QString> retenus) {
    Issue issue;
    if (!vente.stock)
        co_return issue;
    QList<StockMaj> maj = *vente.stock;
    const bool annule = vente.annule;
    for (qsizetype i = 0; i < maj.size(); ++i) {
        for (const bool retour : {false, true}) {
            // Read by index after each suspension: no reference into the list is kept.
            if (retour ? !maj[i].aRendre(annule) : !maj[i].aVendre(annule))
                continue;
            // A product whose earlier change waits keeps its changes in order: this one waits too.
            const auto retenu = [&](const QString& cle) {
                return retenus.contains(cle) || issue.retenus.contains(cle);
            };
            if (retenu(produitCle(maj[i]))) {
                issue.complet = false;
                continue;
            }
            // Read just before the write: a value read earlier may be stale by now. The product's
            // other stock writers on this device (a restock) take turns with this write; one that
            // wrote since the read began leaves it stale, and it is read again under the turn.
            std::optional<QList<Produit>> produits;
            std::optional<pos_models::TourStock> tour;
            std::exception_ptr lecture;
            try {
                // Found by name where the change kept no id, or named a device product imported since.
                // The import's match is looked up after the read, which may be the one that finds it:
                // the turn is taken on the product the write goes to.
                const std::function<std::optional<QString>(const QList<Produit>&)> vise =
                    [m = maj[i], caisseId](const QList<Produit>& lus) -> std::optional<QString> {
                    const Produit* produit = produitDe(lus, m, importeDe(caisseId, m));
                    return produit ? std::optional(produit->id) : std::nullopt;
                };
                QList<Produit> lus = co_await pos_models::loadProduitsSousTour(tour, session, caisseId, vise);
                produits = std::move(lus);
            } catch (...) {
                lecture = std::current_exception();
            }
            if (session.isCancelled())
                co_return issue;
            if (lecture) {
                // The backend cannot be read: the rest waits for the next run.
                issue.complet = false;
                issue.illisible = true;
                if (!issue.erreur)
                    issue.erreur = lecture;
                co_return issue;
            }
            StockMaj& m = maj[i];
            const std::optional<pos_models::ProduitImporte> importe = importeDe(caisseId, m);
            const bool parNom = !m.produitId || importe;
            const Produit* produit = produitDe(*produits, m, importe);
            if (!produit && parNom && !retour) {
                // A sale's change of the older form, or of a device product imported since, that
                // no single product answers (renamed, two of that name, an import refused): it
                // waits, said among the stock not written (a cancellation's is named as not given back).
                issue.complet = false;
                issue.retenus.insert(produitCle(m));
                continue;
            }
            // Read again under the turn, the name now finds another product: it waits for a read
            // of its own, never written outside that product's turn.
            if (produit && tour && produit->id != tour->produitId()) {
                issue.complet = false;
                continue;
            }
            // Found by name: held back if that product's earlier change waits.
            if (produit && parNom && retenu(u"id:" + produit->id)) {
                issue.complet = false;
                continue;
            }
            if (!produit || !produit->stock) {
                // Gone, or no longer followed: nothing to write for it.
                terminer(m, retour, 0);
                if (retour)
                    m.introuvable = !produit;
                stocker(caisseId, vente.id, maj);
                continue;
            }
            m.produitId = produit->id;
            const int actuel = *produit->stock;
            const std::optional<int> envoye = retour ? m.rendu : m.ecrit;
            const bool avecCle = retour ? m.cleRendu : m.cle;
            // A try sent before changes had keys of their own: what landed is told from the stock read.
            if (envoye && !m.nonAbouti && !avecCle &&
                apresReponsePerdue(actuel, *envoye, retour ? m.luRendu : m.lu) == Reprise::Faite) {
                // What came off is what that try was computed to take, where it was kept.
                const bool calcule = !retour && m.lu && m.ecrit;
                terminer(m, retour, calcule ? retireParEssai(*m.lu, *m.ecrit, m.quantite) : m.quantite);
                stocker(caisseId, vente.id, maj);
                continue;
            }
            // An earlier try under the change's key may have landed: sent again under
            // that key, computed from the stock read now, the backend carries it out
            // only if that one did not, whatever other devices wrote meanwhile.
            const bool incertain = envoye && !m.nonAbouti && avecCle;
            const qint64 ecart = retour ? qint64(*m.retire) : -qint64(m.quantite);
            const int valeur = borne(qint64(actuel) + ecart);
            if (!retour) {
                // A stock smaller than the sale is held at 0: fewer units come off, and a
                // cancellation gives back only those. Any earlier try may be the one that landed.
                int auPlus = actuel - valeur;
                if (incertain) {
                    auPlus = std::max(auPlus, m.retireAuPlus.value_or(m.lu ? *m.lu - *m.ecrit : m.quantite));
                    // A sale stored before each try was kept holds its last one only.
                    if (m.essais.isEmpty() && m.lu)
                        m.essais.append({*m.ecrit, *m.lu});
                } else {
                    m.essais.clear();
                }
                m.essais.append({valeur, actuel});
                m.retireAuPlus = std::max(0, std::min(auPlus, m.quantite));
            }
            (retour ? m.rendu : m.ecrit) = valeur;
            (retour ? m.luRendu : m.lu) = actuel;
            (retour ? m.cleRendu : m.cle) = true;
            m.nonAbouti = false;
            // Kept before it is sent: a try that may have landed is never forgotten.
            stocker(caisseId, vente.id, maj);
            const QString produitId = *m.produitId;
            const QString cle = cleDe(vente.id, i, retour);
            std::exception_ptr echec;
            std::optional<int> repondu;
            try {
                const Produit ecrit =
                    co_await pos_models::updateStockBackend(produitId, valeur, session, cle);
                repondu = ecrit.stock;
            } catch (...) {
                echec = std::current_exception();
            }
            if (session.isCancelled()) {
                // What was sent goes again under its key when its account is back; only
                // a change none of whose tries may have landed is marked as not sent.
                if (echec && pasArrive(echecDe(echec)) && !incertain)
                    marquerNonAbouti(caisseId, vente.id, maj, i, retour);
                co_return issue;
            }
            StockMaj& fait = maj[i];
            if (!echec) {
                terminer(fait, retour, retireApresReponse(fait, repondu));
                issue.ecrit = true;
                stocker(caisseId, vente.id, maj);
                continue;
            }
            switch (echecDe(echec)) {
            case Echec::Disparu:
                terminer(fait, retour, 0);
                if (retour)
                    fait.introuvable = true;
                break;
            case Echec::Refuse:
                terminer(fait, retour, 0);
                fait.refuse = true;
                break;
            case Echec::Repondu:
            case Echec::NonParti:
                // This try did not land; an earlier one may have, and stays so.
                fait.nonAbouti = !incertain;
                if (!retour && !fait.essais.isEmpty())
                    fait.essais.removeLast();
                [[fallthrough]];
            case Echec::Perdu:
                // Waits for the next run with the product's later changes; the other
                // products go on, each from its own read.
                issue.complet = false;
                issue.retenus.insert(produitCle(fait));
                if (!issue.erreur)
                    issue.erreur = echec;
                break;
            }
            stocker(caisseId, vente.id, maj);
        }
    }
    co_return issue;
}

} // namespace stock_sync
