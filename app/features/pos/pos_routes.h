#pragma once

// The point of sale's back office: the till home as the main screen's
// "Caisse" tab (the dashboard's till shortcut opens that tab).
namespace pos_routes {
void install();
}
