#include "features/pos/backoffice/historique_data.h"

#include "core/format/bidi_text.h"
#include "core/json/local_stamps.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_storage.h"
#include "ui/kit/shown_part.h"

#include <QHash>
#include <algorithm>

const FutureProviderFamily<QList<Vente>, QString> ventesCaisseProvider{
    [](Ref, QString caisseId) -> QCoro::Task<QList<Vente>> {
        co_return pos_models::loadVentesCaisse(caisseId);
    },
    {.autoDispose = true}};

namespace historique {

Journee journee(const QList<Vente>& ventes, const QDate& jour) {
    // The day's bounds as instants, and each sale's stamp read once (also for the sort).
    const qint64 from = QDateTime(jour, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(jour.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    LocalStamps stamps;
    QList<std::pair<qint64, qsizetype>> kept;
    Journee out;
    out.source = ventes;
    for (qsizetype i = 0; i < ventes.size(); ++i) {
        const Vente& v = ventes[i];
        const std::optional<qint64> at = stamps.instant(v.createdAt);
        if (!at || *at < from || *at >= to)
            continue;
        kept.append({*at, i});
        if (v.annule) {
            ++out.nbAnnulees;
        } else {
            ++out.nbValides;
            out.total += v.shownTotal();
        }
    }
    // Newest first; equal stamps keep their recording order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out.ordre.reserve(kept.size());
    for (const auto& [at, i] : kept)
        out.ordre.append(i);
    return out;
}

bool filtre(const Vente& vente, std::optional<CategorieProduit> categorie) {
    if (!categorie)
        return true;
    return std::any_of(vente.lignes.begin(), vente.lignes.end(),
                       [&](const LigneVente& l) { return l.categorie == *categorie; });
}

Annulation annulerVente(const QString& caisseId, const QString& venteId, MotifAnnulation motif) {
    // Recorded here, sent by the sync under the session of the device's account: refused under no
    // account or while another user is viewed, as a sale is.
    session::requireAccount();
    const QHash<QString, Vente::Changes> changes{{venteId,
                                                  {.annule = true,
                                                   .annuleLe = pos_models::maintenant(),
                                                   .motifAnnulation = motif,
                                                   .stockDesLignes = true}}};
    // A sale is cancelled once: a second, stale page keeps the first motif and moment.
    bool deja = false;
    const bool faite = pos_models::marquerVentes(caisseId, changes, [&deja](const Vente& v) {
                           deja = v.annule;
                           return !v.annule;
                       }).contains(venteId);
    if (faite)
        return Annulation::Faite;
    return deja ? Annulation::DejaAnnulee : Annulation::Absente;
}

StockNonRendu stockNonRendu(const Vente& vente) {
    StockNonRendu out;
    const auto nommer = [](QStringList& noms, const QString& nom) {
        if (!noms.contains(nom))
            noms << nom;
    };
    for (const StockMaj& m : vente.stock.value_or(QList<StockMaj>())) {
        if (m.introuvable)
            nommer(out.introuvables, m.nomProduit);
        if (m.aVendre(vente.annule) || m.aRendre(vente.annule)) {
            out.enAttente = true;
            if (m.rendu)
                nommer(out.enEchec, m.nomProduit);
        }
    }
    return out;
}

bool pinDeServeur(const QList<Serveur>& serveurs, const QString& pin) {
    bool match = false;
    for (const Serveur& s : serveurs)
        match = s.verifierPin(pin) || match; // no short cut: each server's hash is computed
    return match;
}

namespace {

// The products named in a snack, each cut short (one name typed without a
// space would otherwise run the message out of its bar) and isolated.
QString nomsProduits(const QStringList& noms) {
    constexpr qsizetype kLongest = 40;
    QStringList courts;
    for (const QString& nom : noms)
        courts << (nom.size() > kLongest ? shownPart(nom, kLongest - 1) : nom);
    return isolatedEach(courts, QStringLiteral(", "));
}

} // namespace

QString messageStockNonRendu(const QStringList& noms, bool enAttente, const QString& erreur,
                             bool incertaine) {
    if (!enAttente)
        return QStringLiteral("Vente annulée ; stock non remis pour : ") + nomsProduits(noms);
    QString text = incertaine ? QStringLiteral("Vente annulée, remise du stock incertaine")
                              : QStringLiteral("Vente annulée, mais le stock n'a pas été remis");
    if (!noms.isEmpty())
        text += QStringLiteral(" (") + nomsProduits(noms) + QStringLiteral(")");
    if (incertaine)
        text += QStringLiteral(" : vérifiez le stock");
    else if (!erreur.isEmpty())
        text += QStringLiteral(" : ") + erreur;
    return text;
}

} // namespace historique
