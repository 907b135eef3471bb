#pragma once

#include "core/device_data/stored_lists.h"

namespace pos_models {

// The till's lists on the device (tills, servers, customers, tables, sales,
// products, open sessions) with the reader of their entries, for the check of
// the device's lists at start.
QList<stored_lists::Kind> storedLists();
// Whether a stored element reads as a sale.
bool venteLisible(const QJsonValue& value);

} // namespace pos_models
