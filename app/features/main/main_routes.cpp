#include "features/main/main_routes.h"

#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/register_screen.h"
#include "features/legal/screens/legal_screens.h"
#include "features/main/screens/main_screen.h"
#include "ui/navigation/session_routes.h"

namespace main_screen {

void installRoutes() {
    using session_routes::Page;
    session_routes::setFactory(Page::Main, [] { return new MainScreen; });
    session_routes::setFactory(Page::Registration, [] { return new RegisterScreen; });
    session_routes::setFactory(Page::JoinTeam, [] { return new InvitationScreen; });
    session_routes::setFactory(Page::PrivacyPolicy, [] { return new PrivacyPolicyScreen; });
    session_routes::setFactory(Page::Terms, [] { return new TermsScreen; });
}

} // namespace main_screen
