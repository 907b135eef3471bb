#pragma once

#include <QString>

// The names pages are registered and opened under (routes.h). A feature opens
// another's page by one of these names and never includes its screens.
namespace route {

// The reservation detail's tabs that other features build, each given the
// args "id" and "record" (empty at creation). The detail page sets the tab's
// "reservationId" and "record" properties again each time the record loads;
// a tab without a page shows a placeholder.
namespace reservationTab {
inline const QString badges = QStringLiteral("reservations/tab/badges");
inline const QString personnel = QStringLiteral("reservations/tab/personnel");
inline const QString prestataires = QStringLiteral("reservations/tab/prestataires");
inline const QString billetterie = QStringLiteral("reservations/tab/billetterie");
inline const QString rentabilite = QStringLiteral("reservations/tab/rentabilite");
} // namespace reservationTab

// The start-up and sign-in flows.

// The sign-in page.
inline const QString login = QStringLiteral("login");
// The signed-in main screen.
inline const QString main = QStringLiteral("main");
// "Créer un compte".
inline const QString registration = QStringLiteral("registration");
// "J'ai un code d'invitation".
inline const QString joinTeam = QStringLiteral("joinTeam");
inline const QString privacyPolicy = QStringLiteral("privacyPolicy");
inline const QString terms = QStringLiteral("terms");

// Reservations.

// Args "id", "reference".
inline const QString reservationDetail = QStringLiteral("reservations/detail");
inline const QString reservationsCalendar = QStringLiteral("reservations/calendar");
inline const QString bookingLinks = QStringLiteral("reservations/bookingLinks");

// Quotes, prospects and disputes (args "id").
inline const QString devisDetail = QStringLiteral("devis/detail");
// The quote form for a quote not stored yet; arg "devis" (the quote's stored
// form); closes with the saved quote's id.
inline const QString devisForm = QStringLiteral("devis/form");
inline const QString prospectDetail = QStringLiteral("crm/prospectDetail");
inline const QString disputeDetail = QStringLiteral("disputes/detail");

// Pages the dashboard opens (the till, the gate, the table scan and the
// reservations list are their destinations' pages, route::tab).
inline const QString notifications = QStringLiteral("notifications");
// Closes with true once a space is created.
inline const QString espaceForm = QStringLiteral("espaces/form");
// Closes with true once a listing exists.
inline const QString annonceForm = QStringLiteral("espaces/annonceForm");
// Args "id", "nom".
inline const QString espaceDetail = QStringLiteral("espaces/detail");
// The selling screen; args "caisse" (the till's stored form) and "serveur" (the
// server's, when one signed in), or "caisseId" and "caisseNom" alone.
inline const QString posCaisse = QStringLiteral("pos/caisse");
// A till's back-office pages; args "caisse" (the till's stored form).
inline const QString posHistorique = QStringLiteral("pos/historique");
inline const QString posCatalogue = QStringLiteral("pos/catalogue");
inline const QString posRestaurant = QStringLiteral("pos/restaurant");
inline const QString posDashboard = QStringLiteral("pos/dashboard");
inline const QString bilan = QStringLiteral("bilan");
// Args "espaceId", "espaceNom".
inline const QString menuHub = QStringLiteral("commandeTable/hub");
// Args "espaceId".
inline const QString menuCommandes = QStringLiteral("commandeTable/commandes");
// Args "espaceId", "nom".
inline const QString menuKds = QStringLiteral("commandeTable/kds");
// The hub's other pages; args "espaceId" and, where a page shows the space's name, "espaceNom".
// "espaceId", "espaceNom".
inline const QString menuCatalogue = QStringLiteral("commandeTable/catalogue");
// "espaceId", "espaceNom".
inline const QString menuTables = QStringLiteral("commandeTable/tables");
// No args.
inline const QString menuScan = QStringLiteral("commandeTable/scan");
inline const QString menuAnalytics = QStringLiteral("commandeTable/analytics");
inline const QString menuRetrait = QStringLiteral("commandeTable/retrait");
inline const QString menuAvis = QStringLiteral("commandeTable/avis");
// No args: the organisation's.
inline const QString menuPromos = QStringLiteral("commandeTable/promos");
inline const QString menuVitrine = QStringLiteral("commandeTable/vitrine");
inline const QString menuFidelite = QStringLiteral("commandeTable/fidelite");

// The "Plus" hub's entries and the profile's rows.
inline const QString academie = QStringLiteral("academie");
inline const QString pipeline = QStringLiteral("crm/pipeline");
inline const QString optionsCatalogue = QStringLiteral("ventesAdd/options");
// Args "kind": "decharge" or "recu".
inline const QString documentForm = QStringLiteral("documents/form");
inline const QString team = QStringLiteral("employees/team");
inline const QString modules = QStringLiteral("settings/modules");
inline const QString monActivite = QStringLiteral("settings/monActivite");
inline const QString wallet = QStringLiteral("payout/wallet");
inline const QString compteReception = QStringLiteral("payout/compteReception");
inline const QString mesMontants = QStringLiteral("payout/mesMontants");
inline const QString walletAdmin = QStringLiteral("payout/walletAdmin");
inline const QString montantsAReverser = QStringLiteral("payout/montantsAReverser");
inline const QString adminConsole = QStringLiteral("admin/console");
inline const QString promotions = QStringLiteral("promotions");
inline const QString disputes = QStringLiteral("disputes");
inline const QString profile = QStringLiteral("profile");
inline const QString devisList = QStringLiteral("devis/list");
inline const QString billetterie = QStringLiteral("billetterie");

// The page each main-screen destination shows. A destination without one shows
// its title over an empty body.
struct tab {
    static inline const QString accueil = QStringLiteral("main/accueil");
    static inline const QString caisse = QStringLiteral("main/caisse");
    static inline const QString reservations = QStringLiteral("main/reservations");
    static inline const QString espaces = QStringLiteral("main/espaces");
    static inline const QString plus = QStringLiteral("main/plus");
    static inline const QString controle = QStringLiteral("main/controle");
    static inline const QString commande = QStringLiteral("main/commande");
    static inline const QString profil = QStringLiteral("main/profil");
    static inline const QString finance = QStringLiteral("main/finance");
    static inline const QString terrain = QStringLiteral("main/terrain");
};

} // namespace route
