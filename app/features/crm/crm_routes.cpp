/*
 * Connects the prospect pages to the application's route table and describes their stored list to
 * the device check.
 */
#include "features/crm/crm_routes.h"

#include "features/crm/prospect.h"
#include "features/crm/screens/pipeline_screen.h"
#include "features/crm/screens/prospect_detail_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace crm_routes {

void install() {
    routes::add(route::pipeline, [] { return new PipelineScreen; });
    // Callers must pass the prospect's id under exactly this key; the page looks the prospect up
    // by it.
    routes::add(route::prospectDetail, [](const routes::Args& args) {
        return new ProspectDetailScreen(args.value(QStringLiteral("id")).toString());
    });
}

QList<stored_lists::Kind> storedLists() {
    return {{prospect_model::kStorageKey, false, stored_lists::readsAs<Prospect>}};
}

} // namespace crm_routes
