#pragma once

class FakeBackend;

// Spaces, reservations and their guest badges of the demo organisation, and a creation route that
// answers a reservation as the backend shapes it.
void seedReservations(FakeBackend& backend);

// Adds made-up reservations to the list until its answer holds about `megabytes` MB, for
// measuring the application over a large list.
void addManyReservations(FakeBackend& backend, int megabytes);
