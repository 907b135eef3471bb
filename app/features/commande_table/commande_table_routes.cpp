#include "features/commande_table/commande_table_routes.h"

#include "features/commande_table/presentation/kds_screen.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

using namespace Qt::StringLiterals;

namespace commande_table_routes {

void install() {
    routes::add(route::menuCommandes, [](const routes::Args& args) {
        return new MenuCommandesScreen(args.value(u"espaceId"_s).toString());
    });
    routes::add(route::menuKds, [](const routes::Args& args) {
        return new KdsScreen(args.value(u"espaceId"_s).toString(), args.value(u"nom"_s).toString());
    });
}

} // namespace commande_table_routes
