#pragma once

namespace evenement_routes {

// The reservation detail's "Personnel", "Prestataires" and "Rentabilité" tabs
// and the gate.
void install();

} // namespace evenement_routes
