#include "features/ventes_add/option_to_pos.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/session/session_generation.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_storage.h"

#include <QScopeGuard>
#include <QSet>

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

// The products whose creation or change is under way.
QSet<QString>& ajoutsEnCours() {
    static QSet<QString> ids;
    return ids;
}

} // namespace

bool enCours(const OptionAdditionnelle& option) {
    return ajoutsEnCours().contains(produitFor(option).id);
}

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<> ajouter(OptionAdditionnelle option) {
    // The till's device copy is the signed-in account's: refused while viewing or signed out, before
    // anything is sent.
    session::requireAccount();
    const Produit produit = produitFor(option);
    // A second call while the first waits would read the catalogue without the
    // option and create it again.
    if (ajoutsEnCours().contains(produit.id))
        co_return;
    ajoutsEnCours().insert(produit.id);
    const auto done = qScopeGuard([id = produit.id] { ajoutsEnCours().remove(id); });
    // Confirmed under this session: its read and its write go under it or not at all.
    const Cancellation session = session::generationCancellation();
    std::optional<QCoro::Task<QList<Produit>>> lecture;
    {
        // The read takes the token as it starts; the scope must not span the wait.
        const CancellationScope scope(session);
        lecture = pos_models::loadProduitsBackend(pos_models::kCaisseDefautId);
    }
    // Only the backend says whether the till sells the option already: the
    // device copy may predate another device adding it. Unread, nothing is sent.
    std::optional<QList<Produit>> lu;
    try {
        QList<Produit> reponse = co_await std::move(*lecture);
        lu = std::move(reponse);
    } catch (const std::exception&) {
        if (!session.isCancelled())
            throw;
    }
    if (session.isCancelled())
        throw SessionMovedException(false);
    const QList<Produit> produits = std::move(*lu);
    const bool dejaVendue =
        std::any_of(produits.begin(), produits.end(), [&](const Produit& p) { return p.id == produit.id; });
    if (dejaVendue) {
        const QJsonObject body = change(produit);
        co_await pos_models::updateProduitBackend(produit.id, body, session, {}, pos_models::kCaisseDefautId);
    } else {
        const QJsonObject body = creation(produit);
        const QString path = u"/event/pos/produits"_s;
        // Named before the await, as GCC 12 asks (DEVELOPING.md).
        const QStringList listedIn{pos_models::produitsCaisseRead(pos_models::kCaisseDefautId)};
        co_await apiClient().create(path, body, listedIn, ApiClient::kDefaultTimeout, session);
    }
    if (session.isCancelled())
        throw SessionMovedException(true);
    // Into the copy as it stands now: what was read before the write may have changed since.
    pos_models::ecrireDansCopie(pos_models::kCaisseDefautId, produit);
}

} // namespace option_to_pos
