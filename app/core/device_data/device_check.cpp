#include "core/device_data/device_check.h"

#include "core/device_data/device_data_events.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

namespace device_data {

void checkAtStart(const QList<stored_lists::Kind>& lists) {
    try {
        if (platform::preferences().setAsideFile()) {
            DeviceDataEvents::instance().report(DeviceDataEvents::Loss::Store);
            return;
        }
        if (!stored_lists::recover(lists).isEmpty())
            DeviceDataEvents::instance().report(DeviceDataEvents::Loss::Lists);
    } catch (const std::exception&) {
        // A store that fails here fails its next users as well; they say so.
    }
}

} // namespace device_data
