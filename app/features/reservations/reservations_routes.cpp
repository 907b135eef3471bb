#include "features/reservations/reservations_routes.h"

#include "core/providers/provider_container.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/reservations_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace reservations_routes {

void install() {
    routes::add(route::tab::reservations, [] { return new ReservationsScreen; });
    // Queued creations that reached the backend show up as its records.
    routes::hooks::addRefreshAfterSync([] { providers().invalidate(reservationsProvider); });
}

} // namespace reservations_routes
