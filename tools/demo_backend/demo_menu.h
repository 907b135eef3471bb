#pragma once

#include <QJsonObject>

class FakeBackend;
class QObject;

// The digital menu of two spaces ("esp-1", "esp-2"): products and today's
// orders in every status and mode (table, take-away, delivery, rental); a new
// waiting order comes in every 45 seconds so the kitchen display sounds.
void seedMenu(FakeBackend& backend, QObject* owner);

// The waiting order number `n` that the demo adds every 45 seconds, as added; a table order sits at a
// table of its space (the tables must be seeded first).
QJsonObject addWaitingOrder(FakeBackend& backend, int n);
