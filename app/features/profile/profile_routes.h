#pragma once

// The profile (a page, and the main screen's "Profil" tab) and the business
// activity page, under their route names.
namespace profile_routes {
void install();
}
