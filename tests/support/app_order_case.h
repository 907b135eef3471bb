#pragma once

#include "core/session/impersonation_notifier.h"
#include "support/app_fixture.h"
#include "support/fake_menu.h"
#include "support/menu_order_case.h"

#include <QString>
#include <memory>

// "Voir comme" the account "user-x" (Awa Koné), with tokens of its own (returned).
inline FakeBackend::Tokens viewAsUserX(FakeBackend& backend) {
    const FakeBackend::Tokens tokens = backend.issueTokens(QStringLiteral("user-x"));
    testenv::await(ImpersonationNotifier::instance().start(tokens.access, QStringLiteral("Awa Koné"),
                                                           QStringLiteral("user-x")));
    return tokens;
}

// The order trials run through the application's sessions: its fixture, the
// menu's routes and the order "o1" waiting; a "Voir comme" a trial started is
// stopped at its end.
//
//   AppOrderCase order;
//   testenv::AppFixture& f = order.f;
//   void init() { order.start(); }
//   void cleanup() { order.stop(); }
struct AppOrderCase {
    testenv::AppFixture f;
    std::unique_ptr<FakeMenu> menu;

    void start() {
        f.start();
        menu = std::make_unique<FakeMenu>(f.backend());
        menu_order_case::setWaitingOrder(f.backend());
    }
    void stop() {
        if (ImpersonationNotifier::instance().viewed())
            testenv::await(ImpersonationNotifier::instance().stop());
        menu.reset();
        f.stop();
    }
    QString statut() { return menu_order_case::statutOf(f.backend()); }
};
