#include "features/ventes_add/option_to_pos.h"

#include "core/api/api_client.h"
#include "features/pos/pos_storage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace option_to_pos {

Produit produitFor(const OptionAdditionnelle& option) {
    Produit p;
    p.id = u"opt_"_s + option.id;
    p.nom = option.nom;
    p.categorie = CategorieProduit::service;
    p.prix = option.prixClient;
    return p;
}

namespace {

// The product as created on the backend: with its own id, so that a second
// copy of the option finds it again.
QJsonObject creation(const Produit& produit) {
    QJsonObject body = produit.toJson();
    body.insert(u"caisseId"_s, pos_models::kCaisseDefautId);
    return body;
}

QJsonObject change(const Produit& produit) {
    QJsonObject body = produit.toJson();
    body.remove(u"id"_s);
    return body;
}

} // namespace

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<> ajouter(OptionAdditionnelle option) {
    const Produit produit = produitFor(option);
    QList<Produit> produits = co_await pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId);
    const auto it =
        std::find_if(produits.begin(), produits.end(), [&](const Produit& p) { return p.id == produit.id; });
    if (it != produits.end()) {
        const QJsonObject body = change(produit);
        co_await pos_models::updateProduitBackend(produit.id, body);
        *it = produit;
    } else {
        const QJsonObject body = creation(produit);
        const QString path = u"/event/pos/produits"_s;
        co_await apiClient().post(path, body);
        produits.append(produit);
    }
    pos_models::saveProduitsCaisse(produits);
}

} // namespace option_to_pos
