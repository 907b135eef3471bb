/*
 * Holds the main screen's selection, a position and an optional hub page, in two providers, and
 * turns a destination into a position by looking it up in the list as it stands now.
 */
#include "features/main/main_tab.h"

#include "core/modules/features_providers.h"
#include "core/permissions/current_role.h"

const NotifierProvider<TabNotifier> mainTabProvider{{.outlivesSession = true}};
const NotifierProvider<WebHubNotifier> webHubScreenProvider{{.outlivesSession = true}};

void WebHubNotifier::show(const routes::hub::Entry& entry) {
    static quint64 serial = 0;
    // HubPage compares by serial alone, so the same entry chosen twice gives 1, then 2: two
    // different values.
    setState(HubPage{entry.title, entry.route, entry.args, ++serial});
}

namespace main_screen {

QList<MainTab> currentDestinations() {
    const AsyncValue<std::optional<EmployeeRole>> role = providers().read(currentRoleProvider);
    // Without a loaded role this is null, which _destinationsPour answers with the owner's list.
    const std::optional<EmployeeRole> current = role.hasValue() ? role.value() : std::nullopt;
    return _destinationsPour(current, feature_flags::loaded(providers().read(featuresProvider)));
}

bool selectTab(MainTab tab) {
    const qsizetype at = currentDestinations().indexOf(tab);
    if (at < 0)
        return false;
    providers().read(mainTabProvider.notifier())->set(static_cast<int>(at));
    return true;
}

} // namespace main_screen
