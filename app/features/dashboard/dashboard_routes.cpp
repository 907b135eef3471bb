/*
 * Registers three callbacks without running them itself: a factory that makes a new
 * DashboardScreen on each call, the invalidation of dashboardProvider after a sync, and the update
 * check on the widget it is given.
 */
#include "features/dashboard/dashboard_routes.h"

#include "core/providers/provider_container.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/dashboard/screens/dashboard_screen.h"
#include "features/dashboard/update_service.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace dashboard_routes {

void install() {
    routes::add(route::tab::accueil, [] { return new DashboardScreen; });
    routes::hooks::addRefreshAfterSync([] { providers().invalidate(dashboardProvider); });
    routes::hooks::setUpdateCheck([](QWidget* context) { UpdateService::checkAndPrompt(context); });
}

} // namespace dashboard_routes
