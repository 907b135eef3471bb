#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>

// Read afresh each time a page watches them, dropped when it closes.
// The organisation's booking links (BookingLinksApi::links).
extern const FutureProvider<QList<QJsonObject>> bookingLinksProvider;
// The occupations seen on the spot, with the backend's "anomalies" count.
extern const FutureProvider<QJsonObject> occupationsProvider;
// The deposits customers paid through a link.
extern const FutureProvider<QList<QJsonObject>> depositsProvider;
