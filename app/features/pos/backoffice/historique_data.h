#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_models.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// One till's stored sales, as pos_models::loadVentesCaisse gives them.
extern const FutureProviderFamily<QList<Vente>, QString> ventesCaisseProvider;

namespace historique {

// The sales of a day, cancelled ones included, newest first, and its figures.
// The sales stay in the list they were taken from, which is shared, not copied.
struct Journee {
    QList<Vente> source;
    QList<qsizetype> ordre; // the day's sales, newest first, as positions in `source`
    double total = 0;       // the valid sales' totals
    int nbValides = 0;      // sales not cancelled
    int nbAnnulees = 0;

    qsizetype size() const { return ordre.size(); }
    const Vente& vente(qsizetype i) const { return source.at(ordre.at(i)); }
};

// The sales whose createdAt falls on `jour` (local calendar day, as stamped).
Journee journee(const QList<Vente>& ventes, const QDate& jour);
// Whether `vente` is listed under `categorie` (none: every sale): one of its lines has it.
bool filtre(const Vente& vente, std::optional<CategorieProduit> categorie);

// Marks the sale cancelled with its motif and the moment, on the till's list
// as stored now, in the one transaction every writer of that list goes
// through: a sale recorded or marked sent meanwhile is kept. A sale no longer
// stored, or cancelled already (from another page), leaves the list unchanged.
// True when this call turned the sale from valid to cancelled. Throws when
// the store fails.
bool annulerVente(const QString& caisseId, const QString& venteId, MotifAnnulation motif);

// What giving a cancelled sale's quantities back to stock left undone.
struct StockNonRendu {
    // The products whose stock stays as it was, when known: the lines sold as
    // no single product of the till, then the products whose update failed.
    QStringList produits;
    std::exception_ptr erreur; // the first failure; none when no request failed
};

// Gives each line's quantity back to the stock of the till's product it was
// sold as when that product tracks stock, one product update after the other.
// A line names its product only by name and category: a line that names no
// product of the till (deleted or renamed since) or several is left and
// named in the answer; a product that tracks no stock is left silently.
// Never throws: what failed is in the answer.
QCoro::Task<StockNonRendu> rendreStock(QString caisseId, QList<LigneVente> lignes);

// Whether `pin` is the PIN of any of `serveurs`; every server is checked, so
// the time taken does not tell which one matched.
bool pinDeServeur(const QList<Serveur>& serveurs, const QString& pin);

} // namespace historique
