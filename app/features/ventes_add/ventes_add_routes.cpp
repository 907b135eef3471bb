/*
 * Ties the options catalogue's route to a function that builds a new screen each time it runs.
 */
#include "features/ventes_add/ventes_add_routes.h"

#include "features/ventes_add/screens/options_catalogue_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace ventes_add_routes {

void install() {
    routes::add(route::optionsCatalogue, [] { return new OptionsCatalogueScreen; });
}

} // namespace ventes_add_routes
