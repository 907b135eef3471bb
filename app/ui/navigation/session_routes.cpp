/*
 * Keeps one page factory per route in a process-wide map that create reads on each call, so a
 * factory set later replaces the earlier one for the pages made after it.
 */
#include "ui/navigation/session_routes.h"

#include <QWidget>
#include <map>

namespace session_routes {

namespace {
std::map<Page, PageFactory>& factories() {
    static std::map<Page, PageFactory> map;
    return map;
}
} // namespace

void setFactory(Page page, PageFactory factory) {
    factories()[page] = std::move(factory);
}

QWidget* create(Page page) {
    const auto it = factories().find(page);
    // An entry holding an empty std::function counts as unset, since calling it would throw.
    if (it != factories().end() && it->second)
        return it->second();
    if (page != Page::Main)
        return nullptr;
    auto* placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("MainScreen"));
    placeholder->setWindowTitle(QStringLiteral("Tavik Event"));
    return placeholder;
}

void reset() {
    factories().clear();
}

} // namespace session_routes
