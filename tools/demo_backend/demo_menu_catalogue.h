#pragma once

#include <QJsonArray>
#include <QString>

class FakeBackend;

// The demo spaces' menu products, their photos named below `imageBase`: one list for the
// catalogue and for the prices of the demo's orders.
QJsonArray demoMenuProducts(const QString& imageBase);

// The menu products of the demo spaces ("esp-1", "esp-2"): every category,
// dishes with photos served by the fake backend, option groups with priced
// choices, an unavailable dish and rented equipment with a deposit and a
// stock. Creation, edition and deletion go through the generic collection;
// photos picked in the form go to the fake image host.
void seedMenuCatalogue(FakeBackend& backend);
