/*
 * Ties the form's route name to a new DocumentFormScreen; the argument "kind" makes it a
 * discharge, and any other text makes it a receipt.
 */
#include "features/documents/documents_routes.h"

#include "features/documents/screens/document_form_screen.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

namespace documents_routes {

void install() {
    routes::add(route::documentForm, [](const routes::Args& args) {
        const bool decharge = args.value(QStringLiteral("kind")).toString() == QLatin1String("decharge");
        return new DocumentFormScreen(decharge ? DocType::decharge : DocType::recu);
    });
}

} // namespace documents_routes
