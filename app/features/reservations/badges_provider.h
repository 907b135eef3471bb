#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The badges of one reservation (keyed by its id), read by BadgesApi::lister;
// dropped when no screen watches them.
extern const FutureProviderFamily<QList<QJsonObject>, QString> badgesProvider;
