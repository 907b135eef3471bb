#include "features/main/main_routes.h"

#include "core/session/session_routes.h"
#include "features/auth/join_screen.h"
#include "features/auth/register_screen.h"
#include "features/legal/legal_screens.h"
#include "features/main/main_screen.h"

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
