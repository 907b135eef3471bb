/*
 * Pairs each stored key of the till with the record type its elements must read as, so that
 * generic code can check a list without knowing that type.
 */
#include "features/pos/pos_stored_lists.h"

#include "features/pos/pos_models.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"

namespace pos_models {

using stored_lists::readsAs;

// Uses the same reader as the sales entries of storedLists, so both agree on which sales are
// readable.
bool venteLisible(const QJsonValue& value) {
    return readsAs<Vente>(value);
}

QList<stored_lists::Kind> storedLists() {
    // The flag is true where the key is only a prefix, as "pos_ventes_", and false where it is the
    // whole key, as "pos_ventes"; a wrong flag would leave lists unmatched.
    return {
        {QStringLiteral("pos_caisses"), false, readsAs<Caisse>},
        {QStringLiteral("pos_serveurs"), false, readsAs<Serveur>},
        {QStringLiteral("pos_clients"), false, readsAs<PosClient>},
        {QStringLiteral("pos_tables"), false, readsAs<TableResto>},
        {QStringLiteral("pos_ventes"), false, readsAs<Vente>},
        {QStringLiteral("pos_ventes_"), true, readsAs<Vente>},
        {QStringLiteral("pos_produits"), false, readsAs<Produit>},
        {QStringLiteral("pos_produits_"), true, readsAs<Produit>},
        {QStringLiteral("pos_sessions_en_cours"), false, readsAs<PosSession>},
        {QStringLiteral("pos_import_ids_"), true, readsAs<ProduitImporte>},
    };
}

} // namespace pos_models
