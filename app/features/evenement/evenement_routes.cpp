#include "features/evenement/evenement_routes.h"

#include "core/models/host_summaries.h"
#include "core/providers/provider_container.h"
#include "features/evenement/billetterie/billeterie_tab.h"
#include "features/evenement/billetterie/billetterie_screen.h"
#include "features/evenement/disputes/dispute_detail_screen.h"
#include "features/evenement/disputes/disputes_screen.h"
#include "features/notifications/push_service.h"

#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/evenement/screens/qr_gate_screen.h"
#include "features/evenement/screens/rentabilite_tab.h"
#include "features/evenement/terrain/terrain_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

using namespace Qt::StringLiterals;

namespace evenement_routes {

void install() {
    routes::add(route::reservationTab::personnel, [](const routes::Args& args) {
        return new PersonnelTab(args.value(u"id"_s).toString(), args.value(u"record"_s).toJsonObject());
    });
    routes::add(route::reservationTab::prestataires, [](const routes::Args& args) {
        return new PrestatairesTab(args.value(u"id"_s).toString(), args.value(u"record"_s).toJsonObject());
    });
    // The security agent's tab, the "Plus" hub's "Contrôle d'accès" and the dashboard's QR menu.
    routes::add(route::tab::controle, [] { return new QrGateScreen; });
    routes::add(route::reservationTab::rentabilite, [](const routes::Args& args) {
        return new RentabiliteTab(args.value(u"id"_s).toString(), args.value(u"record"_s).toJsonObject());
    });
    routes::add(route::reservationTab::billetterie, [](const routes::Args& args) {
        return new BilleterieTab(args.value(u"id"_s).toString(), args.value(u"record"_s).toJsonObject());
    });
    // The "Plus" hub's and the dashboard's "Billetterie".
    routes::add(route::billetterie, [] { return new BilletterieScreen; });
    // The technician's tab and the "Plus" hub's "Terrain".
    routes::add(route::tab::terrain, [] { return new TerrainScreen; });
    // The profile's disputes row; the notification route "litige:<id>".
    routes::add(route::disputes, [] { return new DisputesScreen; });
    routes::add(route::disputeDetail, [](const routes::Args& args) {
        return new DisputeDetailScreen(args.value(u"id"_s).toString());
    });
    // A dispute pushed while the program runs changes the profile's counts.
    static const bool countFollowsPushes = [] {
        QObject::connect(&PushService::instance(), &PushService::disputeReceived, &PushService::instance(),
                         [] { providers().invalidate(disputes_screen::hostDisputeCountProvider); });
        return true;
    }();
    Q_UNUSED(countFollowsPushes);
}

} // namespace evenement_routes
