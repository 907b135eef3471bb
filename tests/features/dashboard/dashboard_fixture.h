#pragma once

#include "core/clock.h"
#include "features/dashboard/screens/dashboard_body.h"
#include "features/dashboard/screens/dashboard_cards.h"
#include "features/dashboard/screens/dashboard_screen.h"
#include "support/app_fixture.h"
#include "support/fake_dashboard.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QTest>

// The dashboard against the fake backend, on a clock the test moves.
struct DashboardFixture {
    testenv::AppFixture f;
    std::unique_ptr<FakeDashboard> dash;
    // Not owned: start() hands the clock to app_clock, so this pointer is valid only while that
    // clock stays installed.
    ManualClock* clock = nullptr;
    QList<QPair<QString, routes::Args>> opened; // pages built, with their arguments

    static QJsonObject resa(const QString& id, const QJsonValue& statut,
                            const QString& client = "Aya Kouassi") {
        QJsonObject r{{"id", id},
                      {"client", QJsonObject{{"nom", client}}},
                      {"espace", QJsonObject{{"nom", "Salle Akwaba"}}},
                      {"dateDebut", "2025-03-15T18:00:00.000Z"},
                      {"montantTotal", 450000}};
        // An undefined status leaves the key out, whereas a null one is written as null, so tests
        // can produce either case.
        if (!statut.isUndefined())
            r.insert("statut", statut);
        return r;
    }

    void start(const QDateTime& now = QDateTime(QDate(2025, 3, 10), QTime(10, 0))) {
        f.start({.manualRetries = true});
        auto manual = std::make_unique<ManualClock>(now);
        // Taken before the move, which leaves the unique_ptr empty.
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        dash = std::make_unique<FakeDashboard>(f.backend());
        f.accounts().me = {{"id", "me"}, {"firstName", "Aya"}, {"lastName", "Kouassi"}};
        dash->dashboard = {{"totalReservations", 24},
                           {"reservationsAujourdhui", QJsonArray{resa("t1", "confirmee")}},
                           {"prochaines", QJsonArray{resa("p1", "confirmee"), resa("p2", "EN_ATTENTE")}}};
        dash->finance = {{"entrees", 1250000}, {"enAttente", 300000}};
        f.backend().setCollection("/event/espaces", {QJsonObject{{"id", "e1"}, {"nom", "Salle Akwaba"}}});
        f.backend().setCollection("/event/reservations", {});
        opened.clear();
    }
    void stop() {
        dash.reset();
        f.stop();
    }

    // Every page the dashboard may open, each recording how it was opened.
    void offerPages(const QStringList& names) {
        for (const QString& name : names)
            routes::add(name, [this, name](const routes::Args& args) {
                // The route keeps this lambda, which writes to the fixture, so the fixture must
                // outlive any navigation. The name is captured by value because the caller's list
                // may be temporary.
                opened.append({name, args});
                auto* page = new QWidget;
                // The object name is the route name, which lets a test tell which page is showing.
                page->setObjectName(name);
                return page;
            });
    }
    void offerEveryPage() {
        offerPages({route::tab::caisse, route::menuHub, route::tab::reservations, route::bookingLinks,
                    route::devisList, route::billetterie, route::tab::controle, route::bilan,
                    route::reservationsCalendar, route::tab::commande, route::profile, route::menuCommandes,
                    route::notifications});
    }

    DashboardScreen* open() {
        auto* screen = f.open(new DashboardScreen);
        f.show();
        return screen;
    }
    // Opens it and waits for its first outcome.
    DashboardScreen* openSettled() {
        DashboardScreen* screen = open();
        // Any state other than "loading" counts, a failure included. If loading never ends the
        // result is null, so callers must check it.
        if (!testenv::waitFor([screen] { return screen->state() != QLatin1String("loading"); }))
            return nullptr;
        return screen;
    }
};
