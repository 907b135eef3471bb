#pragma once

namespace ventes_add_routes {

// Registers the options catalogue (the "Plus" hub's "Ventes additionnelles").
void install();

} // namespace ventes_add_routes
