/*
 * Registers a factory for the finance tab; each call of it makes a new FinanceScreen.
 */
#include "features/finance/finance_routes.h"

#include "features/finance/screens/finance_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace finance_routes {

void install() {
    routes::add(route::tab::finance, [] { return new FinanceScreen; });
}

} // namespace finance_routes
