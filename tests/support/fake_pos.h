#pragma once

#include <QString>

class FakeBackend;

// The till's back-office routes of the fake backend:
//   POST /event/pos/produits/import-menu {"espaceId","caisseId"} -> {"imported": n}: each available
//        product of the space's menu ("/event/menu/produits" items of that "espaceId" whose
//        "disponible" is not false) copied into the till's catalogue ("/event/pos/produits", with
//        "menuProduitId" its menu product's id), unless the till already holds a copy of it; the
//        menu's categories become the till's: entree, plat, grillade, accompagnement and dessert
//        "nourriture", boisson "boisson", any other "autre"
//   GET  /event/finance/bilan-pos?from&to -> the summary of the till sales in the ledger
//        ("/event/finance/transactions", category "vente_pos"): incomes paid from "from" (included)
//        to "to" (excluded), less those reversed ("<reference>-annulation"), by server (the label's
//        part after "Vente POS · ", else "Comptoir") and by each entry's own mode, and the total of
//        the span of the same length before; the entries of one reference (the parts of a mixed
//        payment) count as one sale; 400 when either bound is missing or unreadable.
class FakePos {
public:
    explicit FakePos(FakeBackend& backend);

    static inline const QString kImportMenu = QStringLiteral("/event/pos/produits/import-menu");
    static inline const QString kBilanPos = QStringLiteral("/event/finance/bilan-pos");
};
