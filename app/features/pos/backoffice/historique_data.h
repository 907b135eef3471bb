#pragma once

#include "core/providers/provider.h"
#include "features/pos/pos_models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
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

// What a confirmation did to the sale.
enum class Annulation { Faite, DejaAnnulee, Absente };

// Marks the sale cancelled with its motif and the moment, on the till's list
// as stored now, in the one transaction every writer of that list goes
// through: a sale recorded or marked sent meanwhile is kept. A sale no longer
// stored, or cancelled already (from another page), leaves the list unchanged.
// The stock the sale took off is given back by the sales sync, once. Throws
// when the store fails, and as session::requireAccount does.
Annulation annulerVente(const QString& caisseId, const QString& venteId, MotifAnnulation motif);

// What the cancellation of a sale has not given back to stock (yet).
struct StockNonRendu {
    QStringList introuvables; // lines sold as no single product of the till (deleted or renamed)
    QStringList enEchec;      // products whose update was refused
    bool enAttente = false;   // something is still to be given back
};
StockNonRendu stockNonRendu(const Vente& vente);
// What the user is told once the sync after a cancellation has left the stock
// of the products `noms` not given back: that it will not be when nothing is
// still to be given back, else that it is not yet, with `erreur` (the sync's
// last failure, empty when none), or, `incertaine`, that the give-back may
// have landed and goes again under its key.
QString messageStockNonRendu(const QStringList& noms, bool enAttente, const QString& erreur,
                             bool incertaine = false);

// Whether `pin` is the PIN of any of `serveurs`; every server is checked, so
// the time taken does not tell which one matched.
bool pinDeServeur(const QList<Serveur>& serveurs, const QString& pin);

} // namespace historique
