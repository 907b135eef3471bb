#pragma once

#include "core/device_data/stored_lists.h"

namespace devis_routes {

// Registers the quote pages: the list (the "Plus" hub's and the dashboard's
// "Devis & contrats"), a quote's detail (args "id") and the form of a quote
// made elsewhere (arg "devis").
void install();

// The quote and option lists on the device with the reader of their entries,
// for the check of the device's lists at start.
QList<stored_lists::Kind> storedLists();

} // namespace devis_routes
