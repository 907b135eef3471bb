// The fake backend with demo data, for running the application on a machine
// without the real backend:
//
//   build/default/demo_backend [--port 8765] [--reservations-mb 10]
//   TAVIK_API_BASE_URL=http://127.0.0.1:8765/api/v1 TAVIK_MARKETPLACE_HOST=http://127.0.0.1:8765
//   TAVIK_IMAGE_HOST_API=http://127.0.0.1:8765 TAVIK_IMAGE_HOST_ACCOUNT=tavik-demo
//   TAVIK_IMAGE_HOST_PRESET=tavik_demo_unsigned scripts/run
//
// Demo accounts:
//   demo@tavik.ci  / demo1234   a Tavikplace account (marketplace token, then exchange): the owner
//   admin@tavik.ci / demo1234   a Tavikplace account of a platform administrator
//   caisse.demo    / demo1234   an application account: a cashier of the team
// Data lives in memory and is lost when the program stops.
#include "demo_accounts.h"
#include "demo_admin.h"
#include "demo_billetterie.h"
#include "demo_booking_links.h"
#include "demo_dashboard.h"
#include "demo_disputes.h"
#include "demo_espaces.h"
#include "demo_finance.h"
#include "demo_menu.h"
#include "demo_menu_catalogue.h"
#include "demo_menu_settings.h"
#include "demo_menu_tables.h"
#include "demo_organization.h"
#include "demo_payout.h"
#include "demo_pos.h"
#include "demo_reservations.h"
#include "support/fake_account.h"
#include "support/fake_admin.h"
#include "support/fake_backend.h"
#include "support/fake_billetterie.h"
#include "support/fake_booking_links.h"
#include "support/fake_dashboard.h"
#include "support/fake_disputes.h"
#include "support/fake_documents.h"
#include "support/fake_espaces.h"
#include "support/fake_finance.h"
#include "support/fake_organization.h"
#include "support/fake_payout.h"
#include "support/fake_pos.h"
#include "support/fake_promotions.h"
#include "support/fake_reservations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Faux serveur Tavik Event avec des données de démonstration");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port d'écoute sur 127.0.0.1 (8765 par défaut).", "port",
                                        "8765");
    parser.addOption(portOption);
    const QCommandLineOption manyOption(
        "reservations-mb", "Ajoute des réservations jusqu'à une liste de <mo> Mo (mesure de la mémoire).",
        "mo");
    parser.addOption(manyOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "Port invalide : " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    FakeBackend backend(static_cast<quint16>(port));
    if (!backend.isListening()) {
        err << "Impossible d'écouter sur 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    backend.setRequireAuth(true);
    seedReservations(backend);
    if (parser.isSet(manyOption))
        addManyReservations(backend, parser.value(manyOption).toInt());
    FakeOrganization organization(backend);
    FakeAccounts accounts(backend);
    seedAccounts(backend, accounts);
    // The detail's status changes and the payments recorded against a reservation.
    FakeReservations reservations(backend);
    // The spaces' photos, rates, equipment, visibility and blocked dates.
    FakeEspaces espaces(backend);
    seedEspaces(backend, espaces);
    const QStringList codes = seedOrganization(organization);
    FakeDashboard dashboard(backend);
    seedDashboard(backend, dashboard);
    seedPos(backend);
    // The till catalogue's import from a menu and the sales summary of every till.
    FakePos pos(backend);
    // The ledger: a year of transactions and the month summaries computed from them.
    FakeFinance finance(backend);
    seedFinance(backend, finance);
    // Receiving account, deposits, wallet and the administrators' payouts.
    FakePayout payout(backend);
    seedPayout(backend, payout);
    // The digital menu's orders, a new one every 45 seconds for the kitchen display.
    seedMenu(backend, &app);
    seedMenuTables(backend);
    seedMenuCatalogue(backend); // the menu products with their photos and options
    seedMenuSettings(backend);  // settings, reviews, analytics and promo codes of the menu
    // Customer disputes in every status.
    FakeDisputes disputes(backend);
    seedDisputes(disputes);
    // Online ticketing events with their sales.
    FakeBilletterie billetterie(backend);
    seedBilletterie(billetterie);
    // Booking links, deposit rules, occupations, deposits and marketplace promotions.
    FakeBookingLinks bookingLinks(backend);
    seedBookingLinks(backend);
    // A deposit released or refunded on the booking links moves the owner's wallet.
    bookingLinks.onDepositSettled([&payout](const QJsonObject& deposit) { payout.depositSettled(deposit); });
    FakePromotions promotions(backend);
    seedPromotions(backend);
    // Receipts and discharges registered with a verification code.
    FakeDocuments documents(backend);
    // The platform administration (admin@tavik.ci) and the academy's guides.
    FakeAdmin admin(backend);
    seedAdmin(backend, admin);
    FakeAcademie academie(backend);
    seedAcademie(academie);

    QTextStream out(stdout);
    out << "Serveur de démonstration : " << backend.baseUrl().toString() << Qt::endl
        << "  TAVIK_API_BASE_URL=" << backend.baseUrl().toString() << Qt::endl
        << "  TAVIK_MARKETPLACE_HOST=" << backend.origin().toString() << Qt::endl
        << "  TAVIK_IMAGE_HOST_API=" << backend.origin().toString() << Qt::endl
        << "  TAVIK_IMAGE_HOST_ACCOUNT=tavik-demo" << Qt::endl
        << "  TAVIK_IMAGE_HOST_PRESET=tavik_demo_unsigned" << Qt::endl
        << "Comptes : demo@tavik.ci / demo1234 (Tavikplace), admin@tavik.ci / demo1234 (Tavikplace, "
           "administrateur), caisse.demo / demo1234 (application, caissier)"
        << Qt::endl
        << "Codes d'invitation (serveur, caissier, sécurité) : " << codes.join(QStringLiteral(", "))
        << Qt::endl;
    return app.exec();
}
