/*
 * Supplies the fixed table of business sectors, in French, that the rest of the program reads
 * through one shared list.
 */
#include "core/features/sector_info.h"

namespace sectors {

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// texts fill SectorInfo by position: reordering its fields means reordering each row. The last row
// takes its identifier from kGeneral, so the two cannot drift apart.
const QList<SectorInfo>& all() {
    static const QList<SectorInfo> list{
        {QStringLiteral("maquis"), QStringLiteral("Maquis / Bar"), QStringLiteral("local_bar"),
         QStringLiteral("Caisse, commande à table par QR, bilan du soir.")},
        {QStringLiteral("restaurant"), QStringLiteral("Restaurant"), QStringLiteral("restaurant"),
         QStringLiteral("Caisse, commande à table, menu digital.")},
        {QStringLiteral("evenementiel"), QStringLiteral("Espace événementiel"), QStringLiteral("celebration"),
         QStringLiteral("Réservations, acompte en ligne, contrôle d'accès QR, devis.")},
        {QStringLiteral("traiteur"), QStringLiteral("Traiteur"), QStringLiteral("room_service"),
         QStringLiteral("Devis, ventes additionnelles, CRM, prestations.")},
        {QLatin1String(kGeneral), QStringLiteral("Généraliste (tout-en-un)"), QStringLiteral("apps"),
         QStringLiteral("Toutes les fonctions activées — pour ceux qui cumulent plusieurs métiers.")},
    };
    return list;
}

} // namespace sectors
