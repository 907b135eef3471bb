/*
 * Ties three route names to functions that each build a new screen when called; one screen class
 * serves two of them, told by its Place which one it is.
 */
#include "features/profile/profile_routes.h"

#include "features/profile/screens/business_activity_screen.h"
#include "features/profile/screens/profile_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace profile_routes {

void install() {
    routes::add(route::profile, [] { return new ProfileScreen(ProfileScreen::Place::Page); });
    routes::add(route::tab::profil, [] { return new ProfileScreen(ProfileScreen::Place::Tab); });
    routes::add(route::monActivite, [] { return new MonActiviteScreen; });
}

} // namespace profile_routes
