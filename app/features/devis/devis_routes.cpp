/*
 * Connects the quote screens to their route names, turning route arguments into constructor
 * parameters, and pairs each storage key with the reader of its entries.
 */
#include "features/devis/devis_routes.h"

#include "features/devis/devis.h"
#include "features/devis/option_additionnelle.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/devis_list_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace devis_routes {

using stored_lists::readsAs;

void install() {
    routes::add(route::devisList, [] { return new DevisListScreen; });
    routes::add(route::devisDetail, [](const routes::Args& args) {
        // Without an id the string is empty, and the screen shows "Devis introuvable" unless a
        // quote has an empty id.
        return new DevisDetailScreen(args.value(QStringLiteral("id")).toString());
    });
    routes::add(route::devisForm, [](const routes::Args& args) {
        // An absent argument reaches fromJson as an empty object.
        return new DevisFormScreen(Devis::fromJson(args.value(QStringLiteral("devis")).toJsonObject()));
    });
}

QList<stored_lists::Kind> storedLists() {
    return {
        {devis_model::kStorageKey, false, readsAs<Devis>},
        {option_model::kStorageKey, false, readsAs<OptionAdditionnelle>},
    };
}

} // namespace devis_routes
