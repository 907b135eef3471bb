#pragma once

#include <QString>

// The names pages are registered and opened under (routes.h). A feature opens
// another's page by one of these names and never includes its screens.
namespace route {

// The start-up and sign-in flows.
inline const QString login = QStringLiteral("login");               // the sign-in page
inline const QString main = QStringLiteral("main");                 // the signed-in main screen
inline const QString registration = QStringLiteral("registration"); // "Créer un compte"
inline const QString joinTeam = QStringLiteral("joinTeam");         // "J'ai un code d'invitation"
inline const QString privacyPolicy = QStringLiteral("privacyPolicy");
inline const QString terms = QStringLiteral("terms");

// Reservations.
inline const QString reservationDetail = QStringLiteral("reservations/detail"); // args "id", "reference"
inline const QString reservationsCalendar = QStringLiteral("reservations/calendar");
inline const QString bookingLinks = QStringLiteral("reservations/bookingLinks");

} // namespace route

// The reservation detail's tabs that other features build, each given the
// args "id" and "record" (empty at creation). The detail page sets the tab's
// "reservationId" and "record" properties again each time the record loads;
// a tab without a page shows a placeholder.
namespace route::reservationTab {
inline const QString badges = QStringLiteral("reservations/tab/badges");
inline const QString personnel = QStringLiteral("reservations/tab/personnel");
inline const QString prestataires = QStringLiteral("reservations/tab/prestataires");
inline const QString billetterie = QStringLiteral("reservations/tab/billetterie");
inline const QString rentabilite = QStringLiteral("reservations/tab/rentabilite");
} // namespace route::reservationTab

namespace route {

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
inline const QString espaceForm = QStringLiteral("espaces/form"); // closes with true once a space is created
inline const QString annonceForm =
    QStringLiteral("espaces/annonceForm"); // closes with true once a listing exists
inline const QString espaceDetail = QStringLiteral("espaces/detail"); // args "id", "nom"
// The selling screen; args "caisse" (the till's stored form) and "serveur" (the
// server's, when one signed in), or "caisseId" and "caisseNom" alone.
inline const QString posCaisse = QStringLiteral("pos/caisse");
// A till's back-office pages; args "caisse" (the till's stored form).
inline const QString posHistorique = QStringLiteral("pos/historique");
inline const QString posCatalogue = QStringLiteral("pos/catalogue");
inline const QString posRestaurant = QStringLiteral("pos/restaurant");
inline const QString posDashboard = QStringLiteral("pos/dashboard");
inline const QString bilan = QStringLiteral("bilan");
inline const QString menuHub = QStringLiteral("commandeTable/hub"); // args "espaceId", "espaceNom"
inline const QString menuCommandes = QStringLiteral("commandeTable/commandes"); // args "espaceId"
inline const QString menuKds = QStringLiteral("commandeTable/kds");             // args "espaceId", "nom"
// The hub's other pages; args "espaceId" and, where a page shows the space's name, "espaceNom".
inline const QString menuCatalogue = QStringLiteral("commandeTable/catalogue"); // "espaceId", "espaceNom"
inline const QString menuTables = QStringLiteral("commandeTable/tables");       // "espaceId", "espaceNom"
inline const QString menuScan = QStringLiteral("commandeTable/scan");           // no args
inline const QString menuAnalytics = QStringLiteral("commandeTable/analytics");
inline const QString menuRetrait = QStringLiteral("commandeTable/retrait");
inline const QString menuAvis = QStringLiteral("commandeTable/avis");
inline const QString menuPromos = QStringLiteral("commandeTable/promos"); // no args: the organisation's
inline const QString menuVitrine = QStringLiteral("commandeTable/vitrine");
inline const QString menuFidelite = QStringLiteral("commandeTable/fidelite");

} // namespace route

// The page each main-screen destination shows. A destination without one shows
// its title over an empty body.
namespace route::tab {
inline const QString accueil = QStringLiteral("main/accueil");
inline const QString caisse = QStringLiteral("main/caisse");
inline const QString reservations = QStringLiteral("main/reservations");
inline const QString espaces = QStringLiteral("main/espaces");
inline const QString plus = QStringLiteral("main/plus");
inline const QString controle = QStringLiteral("main/controle");
inline const QString commande = QStringLiteral("main/commande");
inline const QString profil = QStringLiteral("main/profil");
inline const QString finance = QStringLiteral("main/finance");
inline const QString terrain = QStringLiteral("main/terrain");
} // namespace route::tab

// The "Plus" hub's entries and the profile's rows.
namespace route {
inline const QString academie = QStringLiteral("academie");
inline const QString pipeline = QStringLiteral("crm/pipeline");
inline const QString optionsCatalogue = QStringLiteral("ventesAdd/options");
inline const QString documentForm = QStringLiteral("documents/form"); // args "kind": "decharge" or "recu"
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
} // namespace route
