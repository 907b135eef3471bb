#pragma once

#include "core/cancellation.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>

// Writes the stock changes kept with a till's sale (its own, then its
// cancellation's) onto the backend's products, which take a stock only as a
// full value. Each write starts from the product as read just before it, and
// no value read before a wait is used after it. Every try of one change carries
// the change's own "Idempotency-Key" (cleDe), marked on the sale before it goes:
// after a try that may have landed, the next one reads again and sends the value
// computed from it under that key, which the backend carries out only if no
// earlier try landed.
namespace stock_sync {

struct Issue {
    bool complet = true;       // nothing left to write for this sale that may still pass
    std::exception_ptr erreur; // why not, when a request failed
    bool ecrit = false;        // at least one product's stock was written
    QSet<QString> retenus;     // the products (produitCle) whose change waits
    bool illisible = false;    // the products could not be read: nothing more is tried this run
};

// The key a change's product is known by: its id once known, else (a change of
// the older form) its name and category; a product held back holds only itself.
QString produitCle(const StockMaj& m);

// Applies what the sale still has to write, in its order. A write refused for
// good (a 4xx other than 404) is given up (marked `refuse`); one that failed
// otherwise waits for the next run, and so do the later changes of that product
// (in `retenus`, those of earlier sales), while the other products go on; a
// read that fails stops the sale's writes. Stops once `session` is cancelled,
// storing only what the failure of the write then in flight tells: a write the
// backend answered (a 401 as the session ends) or that never left is known not
// to have landed. Runs one at a time (the sales sync's runs never overlap).
// Throws only when the store fails.
QCoro::Task<Issue> appliquer(QString caisseId, Vente vente, Cancellation session, QSet<QString> retenus = {});

// Whether a till's write that failed so was refused for good: answered with a
// 4xx other than 401, 408 and 429, which the same request sent again would get
// again. Nothing was carried out, and nothing is gained by sending it again.
bool refusDefinitif(const std::exception_ptr& error);

// The key of every try of the sale's change at `index` (or of its cancellation's):
// the installation's, the sale's and the change's, the same across runs and restarts.
QString cleDe(const QString& venteId, qsizetype index, bool retour);

// What a lost answer of a try sent without the change's key (stored by an
// earlier version) leaves to do, from the stock read now: `envoye` the value
// that write sent, `depart` the stock it was computed from (none in sales stored
// before it was kept).
enum class Reprise {
    Faite,   // taken as landed: nothing more is written
    AEcrire, // not landed: computed from the stock read and written again
};
Reprise apresReponsePerdue(int lu, int envoye, std::optional<int> depart);

} // namespace stock_sync
