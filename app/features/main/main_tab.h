#pragma once

#include "core/providers/provider.h"
#include "features/main/main_destinations.h"
#include "ui/navigation/routes.h"

#include <optional>

// The position of the selected destination in the main screen's current
// list; 0 at start, kept for the whole process. A position beyond the list
// selects the last destination.
class TabNotifier : public Notifier<int> {
public:
    int build() override { return 0; }
    void set(int position) { setState(position); }
};
extern const NotifierProvider<TabNotifier> mainTabProvider;

// The hub page shown inside the main screen on wide windows, or none.
struct HubPage {
    QString title;
    QString route;
    routes::Args args;
    quint64 serial = 0; // tells two choices of the same entry apart
    bool operator==(const HubPage& other) const { return serial == other.serial; }
};
class WebHubNotifier : public Notifier<std::optional<HubPage>> {
public:
    std::optional<HubPage> build() override { return std::nullopt; }
    void show(const routes::hub::Entry& entry);
    void clear() { setState(std::nullopt); }
};
extern const NotifierProvider<WebHubNotifier> webHubScreenProvider;

namespace main_screen {

// The destinations the main screen shows now, from the role and module
// switches as loaded so far (a role or switches not loaded count as none).
QList<MainTab> currentDestinations();

// Selects a destination by what it is, wherever the current list holds it.
// False, and nothing changes, when the list has no such destination.
bool selectTab(MainTab tab);

} // namespace main_screen
