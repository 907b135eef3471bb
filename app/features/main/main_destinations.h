#pragma once

#include "core/modules/feature_flags.h"
#include "core/permissions/employee_role.h"

#include <QList>
#include <QString>
#include <optional>

// The main screen's destinations, by identity. Screens that switch the main
// screen's tab name the destination, never its position, since positions
// differ from one role to the next.
enum class MainTab {
    accueil,
    caisse,
    reservations,
    espaces,
    plus,
    controle,
    commande,
    profil,
    finance,
    terrain
};

struct MainTabInfo {
    MainTab tab;
    QString label;
    char32_t icon; // Material icon code point
    QString route; // the route of the page it shows (route_names.h)
};

namespace main_screen {

const MainTabInfo& infoOf(MainTab tab);

// The destinations of a role (none: the organisation's own account) under the
// module switches (none: not loaded, every switch on), in display order.
QList<MainTab> _destinationsPour(std::optional<EmployeeRole> role, const std::optional<FeatureMap>& features);

} // namespace main_screen
