/*
 * Connects the route names of table ordering to the screens that show them. install() registers
 * one factory per name; a factory creates a new screen and takes the constructor's values out of
 * the route arguments by key. Those keys are a contract with whoever opens the route, such as the
 * hub's tiles, and nothing here checks that they are present. The screens are created without a
 * parent, so their ownership is left to the code that calls the factory.
 */
#include "features/commande_table/commande_table_routes.h"

#include "features/commande_table/catalogue/menu_catalogue_screen.h"
#include "features/commande_table/hub/menu_hub_screen.h"
#include "features/commande_table/presentation/kds_screen.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/reglages/menu_analytics_screen.h"
#include "features/commande_table/reglages/menu_avis_screen.h"
#include "features/commande_table/reglages/menu_fidelite_screen.h"
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/commande_table/reglages/menu_retrait_screen.h"
#include "features/commande_table/reglages/menu_vitrine_screen.h"
#include "features/commande_table/tables/menu_scan_screen.h"
#include "features/commande_table/tables/menu_tables_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

using namespace Qt::StringLiterals;

namespace commande_table_routes {

// Has to run before one of these pages is opened, since the hub's tiles know them by route name
// alone.
void install() {
    routes::add(route::menuCommandes, [](const routes::Args& args) {
        return new MenuCommandesScreen(args.value(u"espaceId"_s).toString());
    });
    // The space's name comes under "nom" here, while the hub, tables and catalogue pages read
    // "espaceNom"; the hub's kitchen tile fills in "nom" to match.
    routes::add(route::menuKds, [](const routes::Args& args) {
        return new KdsScreen(args.value(u"espaceId"_s).toString(), args.value(u"nom"_s).toString());
    });
    // A blank name is accepted: the screen replaces it with "Espace".
    routes::add(route::menuHub, [](const routes::Args& args) {
        return new MenuHubScreen(args.value(u"espaceId"_s).toString(), args.value(u"espaceNom"_s).toString());
    });
    routes::add(route::menuTables, [](const routes::Args& args) {
        return new MenuTablesScreen(args.value(u"espaceId"_s).toString(),
                                    args.value(u"espaceNom"_s).toString());
    });
    // Takes no arguments, so the same screen can serve both the hub's tile and the tab below.
    routes::add(route::menuScan, [] { return new MenuScanScreen; });
    // The waiter's "Commande" tab is the table scanner.
    routes::add(route::tab::commande, [] { return new MenuScanScreen; });
    routes::add(route::menuCatalogue, [](const routes::Args& args) {
        return new MenuCatalogueScreen(args.value(u"espaceId"_s).toString(),
                                       args.value(u"espaceNom"_s).toString());
    });
    routes::add(route::menuAnalytics, [](const routes::Args& args) {
        return new MenuAnalyticsScreen(args.value(u"espaceId"_s).toString());
    });
    routes::add(route::menuAvis, [](const routes::Args& args) {
        return new MenuAvisScreen(args.value(u"espaceId"_s).toString());
    });
    routes::add(route::menuVitrine, [](const routes::Args& args) {
        return new MenuVitrineScreen(args.value(u"espaceId"_s).toString());
    });
    routes::add(route::menuRetrait, [](const routes::Args& args) {
        return new MenuRetraitScreen(args.value(u"espaceId"_s).toString());
    });
    routes::add(route::menuFidelite, [](const routes::Args& args) {
        return new MenuFideliteScreen(args.value(u"espaceId"_s).toString());
    });
    // The arguments are ignored: promo codes are read without a space, as MenuApi::promos() shows.
    routes::add(route::menuPromos, [](const routes::Args&) { return new MenuPromosScreen; });
}

} // namespace commande_table_routes
