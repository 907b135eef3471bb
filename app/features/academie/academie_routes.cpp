/*
 * Registers a factory for each of two route names; each call builds a new screen, and the guide
 * page takes its slug and title from the route's arguments.
 */
#include "features/academie/academie_routes.h"

#include "features/academie/screens/academie_screen.h"
#include "features/academie/screens/guide_detail_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

using namespace Qt::StringLiterals;

namespace academie_routes {

void install() {
    routes::add(route::academie, [] { return new AcademieScreen; });
    routes::add(route::guideDetail, [](const routes::Args& a) {
        return new GuideDetailScreen(a.value(u"slug"_s).toString(), a.value(u"title"_s).toString());
    });
}

} // namespace academie_routes
