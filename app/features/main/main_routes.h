#pragma once

namespace main_screen {

// Gives the start-up and sign-in flows the pages they open: the main screen,
// registration, joining a team and the two legal texts.
void installRoutes();

} // namespace main_screen
