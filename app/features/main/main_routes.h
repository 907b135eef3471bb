#pragma once

// The signed-in main screen, under its route name.
namespace main_routes {
void install();
}
