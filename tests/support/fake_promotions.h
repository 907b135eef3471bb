#pragma once

#include <QJsonArray>

class FakeBackend;

// The host's promotions on the fake backend. It installs its routes on the
// backend; they hold only the backend.
//
//   GET    /host/promotions?app=event -> {"items": kItems, "targets": kTargets, "titles": kTitles}
//          (each a collection of the backend; titles as stored, any JSON)
//   POST   /host/promotions {...}      -> 201: the body with an "id", "live", "active" and "editable"
//          true, "views" 0 and "preview" "<title>" or "−<pct> % · <title>"
//   PATCH  /host/promotions/<id>       -> merged ("live" follows "active"); DELETE -> 204 (the collection's)
class FakePromotions {
public:
    static constexpr auto kItems = "/host/promotions";
    static constexpr auto kTargets = "/host/promotions-targets";
    static constexpr auto kTitles = "/host/promotions-titles";

    explicit FakePromotions(FakeBackend& backend);
};
