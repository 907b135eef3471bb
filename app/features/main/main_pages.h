#pragma once

#include "core/modules/feature_flags.h"
#include "features/main/main_destinations.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// What later features plug into the main screen, each set once at start:
// the page of each destination, the hub entries of the wide side bar, the
// update check, and the lists refreshed once queued writes are sent.
namespace main_pages {

using PageFactory = std::function<QWidget*()>;

// The page a destination shows. Until one is registered, the destination
// shows its title over an empty body.
void registerPage(MainTab tab, PageFactory factory);
bool hasPage(MainTab tab);
// A new page for the destination (registered, else the placeholder).
QWidget* createPage(MainTab tab);

// One entry of the "Plus" hub as the wide side bar lists it.
struct HubEntry {
    char32_t icon = 0;
    QString title;
    PageFactory build; // builds the entry's page afresh each time it is chosen
};
struct HubSection {
    QString title;
    QList<HubEntry> entries;
};
// The hub's sections under the module switches (none: not loaded, every
// switch on). Without a source the side bar lists no hub entries.
using HubSectionsSource = std::function<QList<HubSection>(const std::optional<FeatureMap>&)>;
void setHubSections(HubSectionsSource source);
QList<HubSection> hubSections(const std::optional<FeatureMap>& features);

// Asked once per process, after the main screen's first frame, with the
// main screen (the update check). Its failures are its own.
using UpdateCheck = std::function<void(QWidget* context)>;
void setUpdateCheck(UpdateCheck check);
// Runs the check when one is set and it has not run yet; true when it ran.
bool runUpdateCheckOnce(QWidget* context);

// Run whenever the number of queued writes falls (the reservations list, the
// dashboard's data...).
void addRefreshAfterSync(std::function<void()> refresh);
void refreshAfterSync();

// Forgets every page, entry, check and refresh set so far (a new process, in tests).
void reset();

} // namespace main_pages
