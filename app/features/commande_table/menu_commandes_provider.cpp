/*
 * Asks the shared client directly for the orders whose "statut" is "EN_ATTENTE", naming no space,
 * and keeps the array's object items. An answer that is no array throws, so watchers see a failure
 * and not an empty list.
 */
#include "features/commande_table/menu_commandes_provider.h"

#include "core/api/api_client.h"
#include "core/errors.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

const FutureProvider<QList<QJsonObject>> menuCommandesEnAttenteProvider{
    [](Ref) -> QCoro::Task<QList<QJsonObject>> {
        const QueryParams query{{u"statut"_s, u"EN_ATTENTE"_s}};
        const QJsonValue answer = co_await apiClient().get(u"/event/menu/commandes"_s, query);
        if (!answer.isArray())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        QList<QJsonObject> commandes;
        for (const QJsonValue& item : answer.toArray())
            if (item.isObject())
                commandes.append(item.toObject());
        co_return commandes;
    },
    {.autoDispose = true}};
