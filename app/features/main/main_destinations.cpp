/*
 * Holds the fixed label, icon and route of each main screen destination, and works out which
 * destinations a role gets. infoOf looks a destination up by its enum value, while
 * _destinationsPour returns an ordered list whose positions serve elsewhere as the selection.
 * Neither keeps any changing state between calls.
 */
#include "features/main/main_destinations.h"

#include "ui/navigation/route_names.h"

namespace main_screen {

const MainTabInfo& infoOf(MainTab tab) {
    // The enum value is the index into this table, so the rows must stand in the order of MainTab:
    // espaces is 3 and reads the fourth row. A destination added to the enum needs its row at the
    // same place.
    static const QList<MainTabInfo> infos{
        {MainTab::accueil, QStringLiteral("Accueil"), 0xe88a, route::tab::accueil},
        {MainTab::caisse, QStringLiteral("Caisse"), 0xf17e, route::tab::caisse},
        {MainTab::reservations, QStringLiteral("Réservations"), 0xe614, route::tab::reservations},
        {MainTab::espaces, QStringLiteral("Espaces"), 0xea40, route::tab::espaces},
        {MainTab::plus, QStringLiteral("Plus"), 0xe9b0, route::tab::plus},
        {MainTab::controle, QStringLiteral("Contrôle"), 0xf206, route::tab::controle},
        {MainTab::commande, QStringLiteral("Commande"), 0xf206, route::tab::commande},
        {MainTab::profil, QStringLiteral("Profil"), 0xe7fd, route::tab::profil},
        {MainTab::finance, QStringLiteral("Finance"), 0xe850, route::tab::finance},
        {MainTab::terrain, QStringLiteral("Terrain"), 0xea3c, route::tab::terrain},
    };
    return infos[static_cast<int>(tab)];
}

QList<MainTab> _destinationsPour(std::optional<EmployeeRole> role,
                                 const std::optional<FeatureMap>& features) {
    const auto on = [&](const char* key) { return feature_flags::featureOn(features, QLatin1String(key)); };
    if (!role || *role == EmployeeRole::gerant || *role == EmployeeRole::manager) {
        // With caisse off and reservations on, the list is accueil, reservations, espaces, plus:
        // espaces moves from position 3 to 2.
        QList<MainTab> tabs{MainTab::accueil};
        if (on("caisse"))
            tabs << MainTab::caisse;
        if (on("reservations"))
            tabs << MainTab::reservations;
        return tabs << MainTab::espaces << MainTab::plus;
    }
    switch (*role) {
    case EmployeeRole::securite:
        return {MainTab::controle, MainTab::profil};
    case EmployeeRole::caissier:
        return {MainTab::caisse, MainTab::profil};
    case EmployeeRole::serveur:
        return {MainTab::caisse, MainTab::commande, MainTab::profil};
    case EmployeeRole::comptable:
        return {MainTab::finance, MainTab::profil};
    case EmployeeRole::receptionniste:
        return {MainTab::reservations, MainTab::controle, MainTab::profil};
    case EmployeeRole::technicien:
        return {MainTab::espaces, MainTab::terrain, MainTab::profil};
    // Both returned above and never get here; a role without a case of its own gets the empty list
    // below.
    case EmployeeRole::manager:
    case EmployeeRole::gerant:
        break;
    }
    return {};
}

} // namespace main_screen
