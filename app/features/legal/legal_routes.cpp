/*
 * Binds the two legal routes to factories, each of which makes a new screen without a parent.
 */
#include "features/legal/legal_routes.h"

#include "features/legal/screens/legal_screens.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace legal_routes {

void install() {
    routes::add(route::privacyPolicy, [] { return new PrivacyPolicyScreen; });
    routes::add(route::terms, [] { return new TermsScreen; });
}

} // namespace legal_routes
