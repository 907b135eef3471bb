#pragma once

// The reservations list as the main screen's "Réservations" page, and its
// refresh once queued creations are sent.
namespace reservations_routes {
void install();
}
