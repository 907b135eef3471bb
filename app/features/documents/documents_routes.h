#pragma once

namespace documents_routes {

// Registers the receipt and discharge form (the "Plus" hub's "Reçu" and
// "Décharge"), arg "kind": "recu" or "decharge".
void install();

} // namespace documents_routes
