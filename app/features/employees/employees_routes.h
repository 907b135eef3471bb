#pragma once

// The team screen, under its route name.
namespace employees_routes {
void install();
}
