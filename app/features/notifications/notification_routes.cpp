/*
 * Translates a notification's route text into a typed target, and a target into a pushed page.
 * parse() only reads the text; open() picks the page and passes the id as its argument.
 */
#include "features/notifications/notification_routes.h"

#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <array>

using namespace Qt::StringLiterals;

namespace notification_routes {

std::optional<Target> parse(const QString& route) {
    static const std::array<std::pair<QString, Kind>, 4> prefixes{{
        {u"devis:"_s, Kind::devis},
        {u"prospect:"_s, Kind::prospect},
        {u"reservation:"_s, Kind::reservation},
        {u"litige:"_s, Kind::litige},
    }};
    // "litige:42" gives the kind litige and the id "42". A bare "litige:" is accepted too, with an
    // empty id.
    for (const auto& [prefix, kind] : prefixes)
        if (route.startsWith(prefix))
            return Target{kind, route.mid(prefix.size())};
    // Compared whole, so "lien:3" gives none.
    if (route == u"lien"_s)
        return Target{Kind::lien, {}};
    return std::nullopt;
}

bool open(const Target& target, const QString& reference) {
    const routes::Args id{{u"id"_s, target.id}};
    switch (target.kind) {
    case Kind::devis:
        return routes::open(route::devisDetail, id);
    case Kind::prospect:
        return routes::open(route::prospectDetail, id);
    case Kind::reservation:
        return routes::open(route::reservationDetail, {{u"id"_s, target.id}, {u"reference"_s, reference}});
    case Kind::litige:
        return routes::open(route::disputeDetail, id);
    case Kind::lien:
        return routes::open(route::bookingLinks);
    }
    // Reached only by a value outside the enum.
    return false;
}

} // namespace notification_routes
