#pragma once

// Plugs each feature's pages and refreshes into the screens that open them.
// Features never reach into one another; the application puts them together here.
namespace app_wiring {
void install();
}
