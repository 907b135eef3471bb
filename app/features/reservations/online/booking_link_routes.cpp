/*
 * Ties route::bookingLinks to a factory, so a new BookingLinkScreen is built each time the factory
 * is called.
 */
#include "features/reservations/online/booking_link_routes.h"

#include "features/reservations/online/screens/booking_link_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace booking_link_routes {

void install() {
    routes::add(route::bookingLinks, [] { return new BookingLinkScreen; });
}

} // namespace booking_link_routes
