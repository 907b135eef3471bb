/*
 * Ties the point-of-sale route names to the factories of their screens, and hands over the factory
 * of the floating bubble and the cash-in flow's own setup. The selling, history and catalogue
 * screens get their till from the route's JSON arguments; the selling screen also takes an
 * optional server. The other screens are built without arguments.
 */
#include "features/pos/pos_routes.h"

#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/screens/pos_restaurant_screen.h"
#include "features/pos/selling/pos_floating_bubble.h"
#include "features/pos/selling/pos_screen.h"
#include "ui/navigation/floating_layer.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QJsonObject>

namespace pos_routes {

namespace {

// The till of the selling screen's arguments: its stored form, else its id and name.
Caisse caisseOf(const routes::Args& args) {
    const QJsonObject stored = args.value(QStringLiteral("caisse")).toJsonObject();
    // A missing value, one that is not an object and an empty object all read as empty here, so
    // each falls back to the separate id and name.
    if (!stored.isEmpty())
        return Caisse::fromJson(stored);
    return {args.value(QStringLiteral("caisseId")).toString(),
            args.value(QStringLiteral("caisseNom")).toString(), QString()};
}

std::optional<Serveur> serveurOf(const routes::Args& args) {
    const QJsonObject stored = args.value(QStringLiteral("serveur")).toJsonObject();
    // No server is a valid case: PosSessions::ouvrir() given none leaves the session's server as
    // it is.
    if (stored.isEmpty())
        return std::nullopt;
    return Serveur::fromJson(stored);
}

} // namespace

void install() {
    routes::add(route::tab::caisse, [] { return new PosHomeScreen(PosHomeScreen::Place::Tab); });
    routes::add(route::posDashboard, [] { return new PosDashboardPosScreen; });
    routes::add(route::posRestaurant, [] { return new PosRestaurantScreen; });
    routes::add(route::posCaisse,
                [](const routes::Args& args) { return new PosScreen(caisseOf(args), serveurOf(args)); });
    routes::add(route::posHistorique,
                [](const routes::Args& args) { return new PosHistoriqueScreen(caisseOf(args)); });
    routes::add(route::posCatalogue,
                [](const routes::Args& args) { return new PosCatalogueScreen(caisseOf(args)); });
    floating_layer::setFactory([] { return new PosFloatingBubble; });
    cashin::install();
}

} // namespace pos_routes
