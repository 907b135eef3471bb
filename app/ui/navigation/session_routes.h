#pragma once

#include <functional>

class QWidget;

// The pages that the start-up and sign-in flows open but do not own. Each is
// made by a factory set once at start; a link without a factory opens nothing,
// and the main screen defaults to an empty page.
namespace session_routes {

using PageFactory = std::function<QWidget*()>;

enum class Page {
    Main,          // the signed-in main screen
    Registration,  // "Créer un compte"
    JoinTeam,      // "J'ai un code d'invitation"
    PrivacyPolicy, // "Confidentialité"
    Terms,         // "Conditions"
};

void setFactory(Page page, PageFactory factory);
// A new page, or null when no factory is set (never null for Main).
QWidget* create(Page page);
// Forgets every factory (a new process, in tests).
void reset();

} // namespace session_routes
