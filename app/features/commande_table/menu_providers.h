#pragma once

#include "core/providers/provider.h"
#include "features/commande_table/menu_api.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What the digital-menu screens watch. Kept families hold one value per space
// id until a screen invalidates that member; auto-dispose ones drop their value
// once no screen watches them.

// The one MenuApi of the process, over the shared client.
extern const Provider<MenuApi> menuApiProvider;

// Keyed by the space id.
extern const FutureProviderFamily<QList<QJsonObject>, QString> menuProduitsProvider;
extern const FutureProviderFamily<QList<QJsonObject>, QString> menuCommandesProvider;
extern const FutureProviderFamily<QJsonObject, QString> menuStatsJourProvider;
extern const FutureProviderFamily<QJsonObject, QString> menuLienProvider;
extern const FutureProviderFamily<QList<QJsonObject>, QString> menuTablesProvider;
extern const FutureProviderFamily<QJsonObject, QString> menuAvisProvider;
extern const FutureProviderFamily<QJsonObject, QString> menuRetraitConfigProvider;

// The organisation's promo codes.
extern const FutureProvider<QList<QJsonObject>> menuPromosProvider;
// The pending ("EN_ATTENTE") orders of every space of the organisation.
extern const FutureProvider<QList<QJsonObject>> menuCommandesEnAttenteProvider;
// Keyed by "<space id>|<days>" (menu_providers::analyticsKey).
extern const FutureProviderFamily<QJsonObject, QString> menuAnalyticsProvider;

namespace menu_providers {

QString analyticsKey(const QString& espaceId, int days);

// The space id and the number of days of an analytics key: 30 days when the
// second piece is empty or not a whole number. A key without "|" is a FormatError.
struct AnalyticsArgs {
    QString espaceId;
    int days = 30;
};
AnalyticsArgs parseAnalyticsKey(const QString& key);

} // namespace menu_providers
