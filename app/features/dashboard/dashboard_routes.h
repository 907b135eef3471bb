#pragma once

// The dashboard as the "Accueil" page, its refresh once queued writes are
// sent, and the update check after the main screen's first frame.
namespace dashboard_routes {
void install();
}
