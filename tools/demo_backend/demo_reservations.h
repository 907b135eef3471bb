#pragma once

class FakeBackend;

// Spaces and reservations of the demo organisation, and a creation route that
// answers a reservation as the backend shapes it.
void seedReservations(FakeBackend& backend);
