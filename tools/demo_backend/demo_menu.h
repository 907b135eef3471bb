#pragma once

class FakeBackend;
class QObject;

// The digital menu of two spaces ("esp-1", "esp-2"): products and today's
// orders in every status and mode (table, take-away, delivery, rental); a new
// waiting order comes in every 45 seconds so the kitchen display sounds.
void seedMenu(FakeBackend& backend, QObject* owner);
