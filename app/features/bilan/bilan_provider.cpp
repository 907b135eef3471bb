#include "features/bilan/bilan_provider.h"

#include "features/pos/pos_storage.h"

#include <QStringList>

const FutureProviderFamily<BilanData, BilanRange> bilanProvider{
    [](Ref, BilanRange range) -> QCoro::Task<BilanData> {
        QStringList caisses{pos_models::kCaisseDefautId};
        for (const Caisse& caisse : pos_models::loadCaisses())
            if (!caisses.contains(caisse.id))
                caisses.append(caisse.id);
        BilanData bilan;
        for (const QString& caisse : caisses) {
            for (const Vente& vente : pos_models::loadVentesCaisse(caisse)) {
                const QDateTime created = QDateTime::fromString(vente.createdAt, Qt::ISODateWithMs);
                if (vente.annule || !created.isValid() || created < range.start || created >= range.end)
                    continue;
                ++bilan.nbVentes;
                bilan.total += vente.total;
            }
        }
        co_return bilan;
    },
    {.autoDispose = true}};
