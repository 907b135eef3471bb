#pragma once

#include "core/device_data/stored_lists.h"

namespace device_data {

// Run once at start, before anything new is written to the device store: opens
// the store (which sets a file it cannot read aside whole), recovers the lists
// of the given kinds, and reports through DeviceDataEvents what could not be
// read. A store that cannot be opened at all is left for its users to report.
void checkAtStart(const QList<stored_lists::Kind>& lists);

} // namespace device_data
