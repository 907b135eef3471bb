#include "app_wiring.h"

#include "core/providers/provider_container.h"
#include "features/main/main_pages.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/reservations_screen.h"

namespace app_wiring {

void install() {
    main_pages::registerPage(MainTab::reservations, [] { return new ReservationsScreen; });
    // Queued creations that reached the backend show up as its records.
    main_pages::addRefreshAfterSync([] { providers().invalidate(reservationsProvider); });
}

} // namespace app_wiring
