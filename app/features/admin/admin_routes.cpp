/*
 * Registers a factory for each administration page under its route name, so that navigation can
 * build the page from the name and its arguments. It must run before one of these routes is
 * opened.
 */
#include "features/admin/admin_routes.h"

#include "features/admin/screens/admin_activity_screen.h"
#include "features/admin/screens/admin_beta_screen.h"
#include "features/admin/screens/admin_console_screen.h"
#include "features/admin/screens/admin_landing_screen.h"
#include "features/admin/screens/admin_organizations_screen.h"
#include "features/admin/screens/admin_users_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

using namespace Qt::StringLiterals;

namespace admin_routes {

namespace {
// Keeps an argument that was not given apart from one given as an empty string, which value()
// alone would merge.
std::optional<QString> optionalArg(const routes::Args& args, const QString& key) {
    return args.contains(key) ? std::optional<QString>(args.value(key).toString()) : std::nullopt;
}
} // namespace

void install() {
    routes::add(route::adminConsole, [] { return new AdminConsoleScreen; });
    routes::add(route::adminOrganizations, [] { return new AdminOrganizationsScreen; });
    // A missing "id" or "name" becomes an empty string here, as an invalid QVariant converts to
    // one.
    routes::add(route::adminOrgDetail, [](const routes::Args& a) {
        return new AdminOrgDetailScreen(a.value(u"id"_s).toString(), a.value(u"name"_s).toString());
    });
    routes::add(route::adminUsers, [] { return new AdminUsersScreen; });
    // Without "orgId" the page shows the whole platform's log, and without "title" it is headed
    // "Activité".
    routes::add(route::adminActivity, [](const routes::Args& a) {
        return new AdminActivityScreen(optionalArg(a, u"orgId"_s), optionalArg(a, u"title"_s));
    });
    routes::add(route::adminLanding, [] { return new AdminLandingScreen; });
    routes::add(route::adminBeta, [] { return new AdminBetaScreen; });
}

} // namespace admin_routes
