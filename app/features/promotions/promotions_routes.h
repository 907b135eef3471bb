#pragma once

// Registers the host's promotions page (route::promotions).
namespace promotions_routes {
void install();
}
