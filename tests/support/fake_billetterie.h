#pragma once

#include <QJsonObject>

class FakeBackend;

// The online ticketing service on the fake backend, over the collection
// "/billetterie/events". It installs its routes on the backend.
//
//   GET   /billetterie/events              -> {"items"}: the events in collection order
//   GET   /billetterie/events/<id>         -> the event, or 404
//   PATCH /billetterie/events/<id>/active {"actif"} -> the event after the change
//   POST  /billetterie/events {"titre", "lieu"?, "dateEvent"?, "types"} -> 201, the event
//         with an id, a "token", "actif" true, no sale yet ("url" left out, so
//         the public link is built from the token)
class FakeBilletterie {
public:
    explicit FakeBilletterie(FakeBackend& backend);

    static constexpr auto kPath = "/billetterie/events";

    // Adds an event; returns it with its id.
    QJsonObject add(QJsonObject event);

private:
    FakeBackend& m_backend;
};
