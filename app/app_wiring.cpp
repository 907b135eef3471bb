/*
 * Runs each included feature's install function in turn, holding no state and returning nothing.
 * app_root::start() queues this for after the first frame, so the splash screen paints without
 * waiting for it. The root's addFloatingLayer() is called again right after, since it does nothing
 * until a floating layer factory is set.
 */
#include "app_wiring.h"

#include "features/academie/academie_routes.h"
#include "features/admin/admin_routes.h"
#include "features/auth/auth_routes.h"
#include "features/bilan/bilan_routes.h"
#include "features/commande_table/commande_table_routes.h"
#include "features/crm/crm_routes.h"
#include "features/dashboard/dashboard_routes.h"
#include "features/devis/devis_routes.h"
#include "features/documents/documents_routes.h"
#include "features/employees/employees_routes.h"
#include "features/espaces/espaces_routes.h"
#include "features/evenement/evenement_routes.h"
#include "features/finance/finance_routes.h"
#include "features/legal/legal_routes.h"
#include "features/main/main_routes.h"
#include "features/notifications/notifications_routes.h"
#include "features/payout/payout_routes.h"
#include "features/pos/pos_routes.h"
#include "features/profile/profile_routes.h"
#include "features/promotions/promotions_routes.h"
#include "features/reservations/online/booking_link_routes.h"
#include "features/reservations/reservations_routes.h"
#include "features/settings/settings_routes.h"
#include "features/ventes_add/ventes_add_routes.h"

namespace app_wiring {

// A new feature needs its include above and its call here. An exception leaving one call would
// skip the calls after it, and the start steps that follow in app_root::start().
void install() {
    academie_routes::install();
    admin_routes::install();
    auth_routes::install();
    bilan_routes::install();
    // Its header sits under the reservations feature, yet it is installed separately from
    // reservations_routes below.
    booking_link_routes::install();
    commande_table_routes::install();
    crm_routes::install();
    employees_routes::install();
    espaces_routes::install();
    evenement_routes::install();
    finance_routes::install();
    legal_routes::install();
    main_routes::install();
    dashboard_routes::install();
    devis_routes::install();
    documents_routes::install();
    notifications_routes::install();
    payout_routes::install();
    pos_routes::install();
    profile_routes::install();
    promotions_routes::install();
    reservations_routes::install();
    settings_routes::install();
    ventes_add_routes::install();
}

} // namespace app_wiring
