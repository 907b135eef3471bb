#pragma once

#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QString>
#include <exception>

// Writes the stock changes kept with a till's sale (its own, then its
// cancellation's) onto the backend's products, which take a stock only as a
// full value: each value is computed from the product as read just before,
// stored with the sale, then sent, so that a lost answer or a stopped program
// sends the same value again rather than lowering twice.
namespace stock_sync {

struct Issue {
    bool complet = true;       // nothing left to write for this sale
    std::exception_ptr erreur; // why not, when a request failed
    bool ecrit = false;        // at least one product's stock was written
};

// Applies what the sale still has to write, in its order; a refused write is
// kept for the next run and the other products go on. Runs one at a time (the
// sales sync's runs never overlap). Throws only when the store fails.
QCoro::Task<Issue> appliquer(QString caisseId, Vente vente);

} // namespace stock_sync
