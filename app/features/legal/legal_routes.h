#pragma once

// The privacy policy and the terms of use, under their route names.
namespace legal_routes {
void install();
}
