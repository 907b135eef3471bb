#pragma once

// Registers every feature's routes (pages, hub entries, checks and refreshes),
// once at start. Features never reach into one another: they open each other's
// pages by route name.
namespace app_wiring {
void install();
}
