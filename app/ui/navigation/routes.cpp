/*
 * Maps names to page factories in one process-wide registry and shows the pages they build.
 * Opening and replacing share one path: find the navigator, build the page, hand it to the
 * matching Navigator method; openForResult also awaits the page's result. The hub source and the
 * hooks live in the same registry.
 */
#include "ui/navigation/routes.h"

#include "ui/navigation/navigator.h"

#include <QWidget>
#include <map>

namespace routes {

namespace {

struct Registry {
    std::map<QString, Factory> pages;
    hub::Source hub;
    hooks::UpdateCheck updateCheck;
    bool updateChecked = false;
    QList<std::function<void()>> refreshes;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Builds the page and hands it to the navigator; false when either is missing.
bool onNavigator(const QString& name, const Args& args, void (Navigator::*show)(QWidget*)) {
    // Looked up before the page is built, so that no page is created without a navigator to own
    // it.
    Navigator* navigator = Navigator::instance();
    QWidget* page = navigator ? routes::create(name, args) : nullptr;
    if (page)
        (navigator->*show)(page);
    return page;
}

} // namespace

void add(const QString& name, Factory factory) {
    if (factory)
        registry().pages[name] = std::move(factory);
    else
        registry().pages.erase(name);
}

void add(const QString& name, std::function<QWidget*()> page) {
    // An empty function is passed on as an empty Factory: wrapped in the lambda it would count as
    // a page and throw when opened.
    if (page)
        add(name, [page = std::move(page)](const Args&) { return page(); });
    else
        add(name, Factory());
}

bool has(const QString& name) {
    return registry().pages.count(name) > 0;
}

QStringList names() {
    // The map's key order, not the order of registration.
    QStringList all;
    for (const auto& page : registry().pages)
        all.append(page.first);
    return all;
}

QWidget* create(const QString& name, const Args& args) {
    const auto it = registry().pages.find(name);
    return it != registry().pages.end() ? it->second(args) : nullptr;
}

bool open(const QString& name, const Args& args) {
    return onNavigator(name, args, &Navigator::push);
}

bool replace(const QString& name, const Args& args) {
    return onNavigator(name, args, &Navigator::replace);
}

bool replaceAll(const QString& name, const Args& args) {
    return onNavigator(name, args, &Navigator::replaceAll);
}

QCoro::Task<QVariant> openForResult(QString name, Args args) {
    Navigator* navigator = Navigator::instance();
    QWidget* page = navigator ? create(name, args) : nullptr;
    if (!page)
        co_return QVariant();
    co_return co_await navigator->pushForResult(page);
}

void reset() {
    // Also clears updateChecked, so a check set afterwards can run again.
    registry() = Registry();
}

} // namespace routes

namespace routes::hub {

void setSource(Source source) {
    registry().hub = std::move(source);
}

QList<Section> sections(const std::optional<FeatureMap>& features) {
    return registry().hub ? registry().hub(features) : QList<Section>();
}

} // namespace routes::hub

namespace routes::hooks {

void setUpdateCheck(UpdateCheck check) {
    registry().updateCheck = std::move(check);
}

bool runUpdateCheckOnce(QWidget* context) {
    Registry& r = registry();
    // Without a check the flag stays false, so one set later still runs.
    if (r.updateChecked || !r.updateCheck)
        return false;
    // Set before the call, so a check that re-enters this function or throws is not run twice.
    r.updateChecked = true;
    r.updateCheck(context);
    return true;
}

void addRefreshAfterSync(std::function<void()> refresh) {
    registry().refreshes.append(std::move(refresh));
}

void refreshAfterSync() {
    // Read as const to avoid detaching the list. A refresh must not add another here: appending
    // can move the elements being walked.
    for (const auto& refresh : std::as_const(registry().refreshes))
        refresh();
}

} // namespace routes::hooks
