#pragma once

class FakeBackend;

// Spaces, reservations and their guest badges of the demo organisation, and a creation route that
// answers a reservation as the backend shapes it.
void seedReservations(FakeBackend& backend);
