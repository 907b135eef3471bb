/*
 * Registers, under route::team, a factory whose every call builds a new TeamScreen without a
 * parent.
 */
#include "features/employees/employees_routes.h"

#include "features/employees/screens/team_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace employees_routes {

void install() {
    routes::add(route::team, [] { return new TeamScreen; });
}

} // namespace employees_routes
