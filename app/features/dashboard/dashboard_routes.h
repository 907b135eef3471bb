#pragma once

// The dashboard as the "Accueil" page and its refresh once queued writes are sent.
namespace dashboard_routes {
void install();
}
