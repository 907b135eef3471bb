#include "features/pos/backoffice/historique_data.h"

#include "features/pos/pos_storage.h"
#include "features/pos/screens/pos_home_screen.h"

#include <QHash>
#include <algorithm>

const FutureProviderFamily<QList<Vente>, QString> ventesCaisseProvider{
    [](Ref, QString caisseId) -> QCoro::Task<QList<Vente>> {
        co_return pos_models::loadVentesCaisse(caisseId);
    },
    {.autoDispose = true}};

namespace historique {

Journee journee(const QList<Vente>& ventes, const QDate& jour) {
    Journee out;
    for (const Vente& v : ventes) {
        if (!pos_home::venteDuJour(v, jour))
            continue;
        out.ventes.append(v);
        if (v.annule) {
            ++out.nbAnnulees;
        } else {
            ++out.nbValides;
            out.total += v.total;
        }
    }
    // Stamps sort as their instants; the stable sort keeps recording order for equal ones, newest first.
    std::stable_sort(out.ventes.begin(), out.ventes.end(), [](const Vente& a, const Vente& b) {
        return QDateTime::fromString(a.createdAt, Qt::ISODateWithMs) >
               QDateTime::fromString(b.createdAt, Qt::ISODateWithMs);
    });
    return out;
}

bool filtre(const Vente& vente, std::optional<CategorieProduit> categorie) {
    if (!categorie)
        return true;
    return std::any_of(vente.lignes.begin(), vente.lignes.end(),
                       [&](const LigneVente& l) { return l.categorie == *categorie; });
}

void annulerVente(const QString& caisseId, const QString& venteId, MotifAnnulation motif) {
    const QHash<QString, Vente::Changes> changes{
        {venteId, {.annule = true, .annuleLe = pos_models::maintenant(), .motifAnnulation = motif}}};
    pos_models::marquerVentes(caisseId, changes);
}

bool pinDeServeur(const QList<Serveur>& serveurs, const QString& pin) {
    bool match = false;
    for (const Serveur& s : serveurs)
        match = s.verifierPin(pin) || match; // no short cut: each server's hash is computed
    return match;
}

} // namespace historique
