#pragma once

// The module switches page, under its route name.
namespace settings_routes {
void install();
}
