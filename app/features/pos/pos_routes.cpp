#include "features/pos/pos_routes.h"

#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/screens/pos_restaurant_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace pos_routes {

void install() {
    routes::add(route::tab::caisse, [] { return new PosHomeScreen(PosHomeScreen::Place::Tab); });
    routes::add(route::posDashboard, [] { return new PosDashboardPosScreen; });
    routes::add(route::posRestaurant, [] { return new PosRestaurantScreen; });
}

} // namespace pos_routes
