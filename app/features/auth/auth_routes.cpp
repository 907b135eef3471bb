/*
 * Ties three route names to factories that build a new screen at each call, without a parent, so
 * whoever calls one must take ownership.
 */
#include "features/auth/auth_routes.h"

#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/auth/screens/register_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace auth_routes {

void install() {
    routes::add(route::login, [] { return new LoginScreen; });
    routes::add(route::registration, [] { return new RegisterScreen; });
    routes::add(route::joinTeam, [] { return new InvitationScreen; });
}

} // namespace auth_routes
