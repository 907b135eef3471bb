#pragma once

// The sales summary screen, opened by the dashboard's "Bilan du jour".
namespace bilan_routes {
void install();
}
