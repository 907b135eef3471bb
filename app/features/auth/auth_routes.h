#pragma once

// The sign-in, registration and joining pages, under their route names.
namespace auth_routes {
void install();
}
