#pragma once

#include "core/device_data/stored_lists.h"

namespace crm_routes {

// Registers the pipeline board (the "Plus" hub's "Processus commerciaux") and
// a prospect's detail (args "id").
void install();

// The prospect list on the device with the reader of its entries, for the
// check of the device's lists at start.
QList<stored_lists::Kind> storedLists();

} // namespace crm_routes
