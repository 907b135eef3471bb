/*
 * Registers, under the bilan route name, a factory that returns a new BilanScreen per call.
 */
#include "features/bilan/bilan_routes.h"

#include "features/bilan/screens/bilan_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace bilan_routes {

void install() {
    routes::add(route::bilan, [] { return new BilanScreen; });
}

} // namespace bilan_routes
