#pragma once

#include <QString>

class FakeBackend;

// The till's back-office routes of the fake backend:
//   POST /event/pos/produits/import-menu {"espaceId","caisseId"} -> {"imported": n}: each product of
//        the space's menu ("/event/menu/produits" items of that "espaceId") copied into the till's
//        catalogue ("/event/pos/produits", category "nourriture" unless the item names one)
//   GET  /event/finance/bilan-pos?from&to -> the summary of the till sales in the ledger
//        ("/event/finance/transactions", category "vente_pos"): incomes paid from "from" (included)
//        to "to" (excluded), less those reversed ("<reference>-annulation"), by server (the label's
//        part after "Vente POS · ", else "Comptoir") and by mode, and the total of the span of the
//        same length before; 400 when either bound is missing or unreadable.
class FakePos {
public:
    explicit FakePos(FakeBackend& backend);

    static inline const QString kImportMenu = QStringLiteral("/event/pos/produits/import-menu");
    static inline const QString kBilanPos = QStringLiteral("/event/finance/bilan-pos");
};
