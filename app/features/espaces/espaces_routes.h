#pragma once

// Registers the spaces' pages: the main screen's "Espaces" tab, the creation
// forms and a space's detail.
namespace espaces_routes {
void install();
}
