#pragma once

#include "features/pos/pos_session.h"

#include <memory>

// Two open orders on the till "Bar" (three drinks), not cashed yet, and an
// empty third one, which is no open order.
inline std::shared_ptr<PosSession> openTwoOrders() {
    PosSessions& tills = PosSessions::instance();
    tills.load();
    const Produit biere{
        QStringLiteral("p1"), QStringLiteral("Bière"), CategorieProduit::boisson, 1000, std::nullopt,
        std::nullopt};
    const std::shared_ptr<PosSession> bar = tills.ouvrir(
        {QStringLiteral("c1"), QStringLiteral("Bar"), QStringLiteral("2025-03-01T09:00:00.000")});
    bar->tickets[0].panier.set({biere, 2});
    PosTicket table;
    table.label = QStringLiteral("Table 2");
    table.panier.set({biere, 1});
    bar->tickets.append(table);
    PosTicket vide;
    vide.label = QStringLiteral("Vide");
    bar->tickets.append(vide);
    tills.changed();
    return bar;
}
