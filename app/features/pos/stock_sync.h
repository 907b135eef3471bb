#pragma once

#include "core/cancellation.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QString>
#include <exception>

// Writes the stock changes kept with a till's sale (its own, then its
// cancellation's) onto the backend's products, which take a stock only as a
// full value. Each write starts from the product as read just before it, and
// no value read before a wait is used after it. The value sent and the value
// it started from are stored before it goes: after a lost answer, the next try
// reads again and tells from the stock it finds whether that write landed.
namespace stock_sync {

struct Issue {
    bool complet = true;       // nothing left to write for this sale that may still pass
    std::exception_ptr erreur; // why not, when a request failed
    bool ecrit = false;        // at least one product's stock was written
};

// Applies what the sale still has to write, in its order. A write refused for
// good (a 4xx other than 404) is given up (marked `refuse`); one that
// failed otherwise waits for the next run while the other products go on; a
// read that fails stops the sale's writes. Stops without
// storing anything once `session` is cancelled. Runs one at a time (the sales
// sync's runs never overlap). Throws only when the store fails.
QCoro::Task<Issue> appliquer(QString caisseId, Vente vente, Cancellation session);

// What a lost answer leaves to do, from the stock read now: `envoye` the value
// that write sent, `depart` the stock it was computed from (none in sales stored
// before it was kept).
enum class Reprise {
    Faite,   // taken as landed: nothing more is written
    AEcrire, // not landed: computed from the stock read and written again
};
Reprise apresReponsePerdue(int lu, int envoye, std::optional<int> depart);

} // namespace stock_sync
