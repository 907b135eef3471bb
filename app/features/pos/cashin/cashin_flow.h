#pragma once

#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>

class PosScreen;

// The selling screen's discount, cash-in and after-sale steps.
namespace cashin {

// Puts the discount and cash-in flows on every selling screen.
void install();

// The order that was cashed in, fixed when the cashier confirms: the later
// steps act on it even when another order is current by then.
struct OrdreEncaisse {
    QString caisseId;
    int index = 0;
    QList<LignePanier> lignes;
};

void _showRemiseDialog(PosScreen& screen);
void _showEncaisser(PosScreen& screen);
// Records the sale (with its stock changes), then remembers the customer,
// empties the order, starts the sync (which lowers the stock) and offers the
// receipt, each after the other.
// A sale that cannot be recorded stops there: the cart stays as it was.
QCoro::Task<> _apresVente(QPointer<PosScreen> screen, Vente vente, OrdreEncaisse ordre);
// The phone for the receipt (the sale's, else its reservation's client's), then the receipt dialog.
QCoro::Task<> _afterEncaissement(QPointer<PosScreen> screen, Vente vente);
// The receipt dialog, then the tickets of the sale or its receipt sheet.
QCoro::Task<> _showWhatsAppDialog(QPointer<PosScreen> screen, Vente vente, std::optional<QString> tel);

} // namespace cashin
