#include "features/evenement/evenement_routes.h"

#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "features/evenement/screens/qr_gate_screen.h"
#include "features/evenement/screens/rentabilite_tab.h"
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
}

} // namespace evenement_routes
