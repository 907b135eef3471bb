/*
 * Registers the reservation pages with the navigation by tying each route name to a factory that
 * builds a new widget. The detail page and the badges tab take their input from the route's
 * arguments. A hook also invalidates the reservation provider after an offline sync, so that the
 * lists are read again.
 */
#include "features/reservations/reservations_routes.h"

#include "core/providers/provider_container.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/badges_tab.h"
#include "features/reservations/screens/calendrier_screen.h"
#include "features/reservations/screens/reservation_detail_screen.h"
#include "features/reservations/screens/reservations_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace reservations_routes {

void install() {
    routes::add(route::tab::reservations, [] { return new ReservationsScreen; });
    routes::add(route::reservationsCalendar, [] { return new CalendrierScreen; });
    routes::add(route::reservationDetail, [](const routes::Args& args) {
        return new ReservationDetailScreen(args.value(QStringLiteral("id")).toString(),
                                           args.value(QStringLiteral("reference")).toString());
    });
    // Arguments are looked up by key, so the names here must match those used when the route is
    // opened.
    routes::add(route::reservationTab::badges, [](const routes::Args& args) {
        return new _BadgesTab(args.value(QStringLiteral("id")).toString(),
                              args.value(QStringLiteral("record")).toJsonObject());
    });
    // Queued creations that reached the backend show up as its records.
    routes::hooks::addRefreshAfterSync([] { providers().invalidate(reservationsProvider); });
}

} // namespace reservations_routes
