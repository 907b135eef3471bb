#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>

// The pending menu orders of every space: GET "/event/menu/commandes" with
// "statut" "EN_ATTENTE", the object items of the answer. Fails as the request
// fails. Dropped when unwatched.
extern const FutureProvider<QList<QJsonObject>> menuCommandesEnAttenteProvider;
