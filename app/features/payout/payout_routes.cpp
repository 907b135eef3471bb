/*
 * Pairs each payout route name with a factory that returns a new screen. The factories capture
 * nothing and give the screen no parent, so a page holds no state from here and whoever calls the
 * factory takes ownership.
 */
#include "features/payout/payout_routes.h"

#include "features/payout/screens/compte_reception_screen.h"
#include "features/payout/screens/montants_screens.h"
#include "features/payout/screens/wallet_admin_screen.h"
#include "features/payout/screens/wallet_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace payout_routes {

void install() {
    routes::add(route::compteReception, [] { return new CompteReceptionScreen; });
    routes::add(route::wallet, [] { return new WalletScreen; });
    routes::add(route::mesMontants, [] { return new MesMontantsScreen; });
    routes::add(route::montantsAReverser, [] { return new MontantsAReverserScreen; });
    routes::add(route::walletAdmin, [] { return new WalletAdminScreen; });
}

} // namespace payout_routes
