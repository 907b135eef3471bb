#pragma once

// The signed-in main screen and the "Plus" hub, under their route names.
namespace main_routes {
void install();
}
