/*
 * Holds the fixed catalogue of business sectors, built on the first call and shared by reference
 * afterwards. The last entry takes its key from kGeneral, the constant that loadPrimarySector()
 * compares with and falls back to, so the catalogue and that rule cannot drift apart.
 */
#include "core/modules/sector_info.h"

namespace sectors {

const QList<SectorInfo>& all() {
    static const QList<SectorInfo> list{
        {QStringLiteral("maquis"), QStringLiteral("Maquis / Bar"), 0xe540,
         QStringLiteral("Caisse, commande à table par QR, bilan du soir.")},
        {QStringLiteral("restaurant"), QStringLiteral("Restaurant"), 0xe56c,
         QStringLiteral("Caisse, commande à table, menu digital.")},
        {QStringLiteral("evenementiel"), QStringLiteral("Espace événementiel"), 0xea65,
         QStringLiteral("Réservations, acompte en ligne, contrôle d'accès QR, devis.")},
        {QStringLiteral("traiteur"), QStringLiteral("Traiteur"), 0xeb49,
         QStringLiteral("Devis, ventes additionnelles, CRM, prestations.")},
        {QLatin1String(kGeneral), QStringLiteral("Généraliste (tout-en-un)"), 0xe5c3,
         QStringLiteral("Toutes les fonctions activées — pour ceux qui cumulent plusieurs métiers.")},
    };
    return list;
}

} // namespace sectors
