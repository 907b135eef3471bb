#pragma once

class FakeBackend;

// Booking links in each status, the spaces' deposit rules, recorded
// occupations with and without a reservation, deposits in each state, and the
// host's marketplace promotions with their targets and titles. Call after the
// spaces and reservations are seeded.
void seedBookingLinks(FakeBackend& backend);
void seedPromotions(FakeBackend& backend);
