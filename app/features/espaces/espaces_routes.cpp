/*
 * Ties four route names to functions that build a new screen at each call. The tab and the two
 * creation forms need no arguments, while the detail screen is built from the "id" and "nom" found
 * in the route's arguments.
 */
#include "features/espaces/espaces_routes.h"

#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "features/espaces/screens/espace_detail_screen.h"
#include "features/espaces/screens/espace_form_screen.h"
#include "features/espaces/screens/espaces_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace espaces_routes {

void install() {
    routes::add(route::tab::espaces, [] { return new EspacesScreen; });
    routes::add(route::espaceForm, [] { return new EspaceFormScreen; });
    routes::add(route::annonceForm, [] { return new AnnonceTavikFormScreen; });
    routes::add(route::espaceDetail, [](const routes::Args& args) {
        return new EspaceDetailScreen(args.value(QStringLiteral("id")).toString(),
                                      args.value(QStringLiteral("nom")).toString());
    });
}

} // namespace espaces_routes
