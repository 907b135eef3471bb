/*
 * Ties the modules route name to a factory that makes a new page at each call.
 */
#include "features/settings/settings_routes.h"

#include "features/settings/screens/modules_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace settings_routes {

void install() {
    routes::add(route::modules, [] { return new ModulesScreen; });
}

} // namespace settings_routes
