/*
 * Puts the main screen under its route name, built anew per request, then lets the hub register
 * itself.
 */
#include "features/main/main_routes.h"

#include "features/main/hub_screens.h"
#include "features/main/screens/main_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace main_routes {

void install() {
    routes::add(route::main, [] { return new MainScreen; });
    hub_screens::install();
}

} // namespace main_routes
