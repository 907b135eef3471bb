/*
 * Ties route::promotions to a factory that builds a new PromotionsScreen on each call.
 */
#include "features/promotions/promotions_routes.h"

#include "features/promotions/screens/promotions_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace promotions_routes {

void install() {
    routes::add(route::promotions, [] { return new PromotionsScreen; });
}

} // namespace promotions_routes
