#pragma once

class FakeBackend;
class FakeEspaces;

// Fills in the demo spaces (seeded with the reservations): photos, rates,
// equipment, descriptions, one listing offline, and blocked dates.
void seedEspaces(FakeBackend& backend, FakeEspaces& espaces);
