/*
 * Keeps one process-wide set of hooks, filled at start and run later: page factories by
 * destination, a source of hub sections, an update check and refresh callbacks. The functions all
 * go through registry(), and nothing here takes a lock, so calls belong on one thread. A hook left
 * unset gives a placeholder page, an empty list or false.
 */
#include "features/main/main_pages.h"

#include "ui/widgets/app_bar.h"

#include <QVBoxLayout>
#include <QWidget>
#include <map>

namespace main_pages {

namespace {

struct Registry {
    std::map<MainTab, PageFactory> pages;
    HubSectionsSource hub;
    UpdateCheck updateCheck;
    bool updateChecked = false;
    QList<std::function<void()>> refreshes;
};

// Built on first use, so registering does not depend on the order in which static objects are set
// up.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void registerPage(MainTab tab, PageFactory factory) {
    registry().pages[tab] = std::move(factory);
}

bool hasPage(MainTab tab) {
    const auto it = registry().pages.find(tab);
    // A factory registered empty counts as no page, so createPage never calls an empty function.
    return it != registry().pages.end() && it->second;
}

QWidget* createPage(MainTab tab) {
    if (hasPage(tab))
        return registry().pages[tab]();
    auto* page = new QWidget;
    const QString title = main_screen::infoOf(tab).label;
    page->setObjectName(QStringLiteral("placeholderPage"));
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(title, page));
    layout->addStretch(1);
    return page;
}

void setHubSections(HubSectionsSource source) {
    registry().hub = std::move(source);
}

QList<HubSection> hubSections(const std::optional<FeatureMap>& features) {
    return registry().hub ? registry().hub(features) : QList<HubSection>();
}

void setUpdateCheck(UpdateCheck check) {
    registry().updateCheck = std::move(check);
}

bool runUpdateCheckOnce(QWidget* context) {
    Registry& r = registry();
    if (r.updateChecked || !r.updateCheck)
        return false;
    // Set before the call, so a check that comes back here while running is not started twice.
    r.updateChecked = true;
    r.updateCheck(context);
    return true;
}

void addRefreshAfterSync(std::function<void()> refresh) {
    registry().refreshes.append(std::move(refresh));
}

void refreshAfterSync() {
    for (const auto& refresh : std::as_const(registry().refreshes))
        refresh();
}

void reset() {
    registry() = Registry();
}

} // namespace main_pages
