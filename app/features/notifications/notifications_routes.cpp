/*
 * Registers the notifications route with a factory instead of a ready page: each call makes a new
 * NotificationsScreen.
 */
#include "features/notifications/notifications_routes.h"

#include "features/notifications/screens/notifications_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace notifications_routes {

void install() {
    routes::add(route::notifications, [] { return new NotificationsScreen; });
}

} // namespace notifications_routes
