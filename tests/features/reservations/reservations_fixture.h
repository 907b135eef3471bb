#pragma once

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/reservations/screens/reservation_card.h"
#include "features/reservations/screens/reservations_screen.h"
#include "platform/connectivity.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "ui/navigation/navigator.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

// A signed-in session against the fake backend, with a navigator on screen.
struct ReservationsFixture {
    testenv::Platform env;
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<Navigator> nav;

    static QJsonObject reservation(const QString& id, const QString& statut, const QString& event) {
        return {{"id", id},
                {"reference", "KRV-" + id},
                {"statut", statut},
                {"nomEvenement", event},
                {"client", QJsonObject{{"nom", "Client " + id}}},
                {"espace", QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}},
                {"montantTotal", 100000}};
    }

    void start() {
        env = testenv::installMemoryPlatform();
        restartProviders();
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        backend->setRequireAuth(true);
        backend->signIn();
        backend->setCollection("/event/reservations",
                               QJsonArray{reservation("r1", "OPTION", "Anniversaire Yao"),
                                          reservation("r2", "CONFIRME", "Mariage Koné"),
                                          reservation("r3", "TERMINE", "Séminaire Orange")});
        backend->setCollection("/event/espaces",
                               QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}},
                                          QJsonObject{{"id", "esp-2"}, {"nom", "Rooftop Lagune"}}});
        nav = std::make_unique<Navigator>();
        nav->resize(1000, 800);
        nav->show();
    }
    // A fresh container, as at start-up. Failed loads wait for "Réessayer"
    // rather than the container's own retries, so a test sees which one acted.
    static void restartProviders() {
        ProviderContainer::resetGlobal();
        providers().setRetryTimer([](std::chrono::milliseconds, std::function<void()>) {});
    }

    void stop() {
        nav.reset();
        QCoreApplication::processEvents(); // pages awaited by the closed screens resolve now
        backend.reset();
        ProviderContainer::resetGlobal();
        ReservationsScreen::pages() = {};
    }

    ReservationsScreen* openList() {
        auto* screen = new ReservationsScreen;
        nav->push(screen);
        return screen;
    }

    // Adds a creation to the stored queue, as an offline submission does.
    void queue(const QJsonObject& body) {
        testenv::await(providers()
                           .read(pendingWritesProvider.notifier())
                           ->enqueue(PendingWrite::create(
                               "POST", "/event/reservations", body,
                               "Réservation " + body.value("nomEvenement").toString(), "reservation")));
    }

    static QStringList events(const ReservationsScreen* screen) {
        QStringList names;
        for (const ReservationCard* card : screen->cards())
            names << card->record().value("nomEvenement").toString();
        return names;
    }

    static QPushButton* chip(const ReservationsScreen* screen, const QString& label) {
        for (QPushButton* button : screen->findChildren<QPushButton*>("chip"))
            if (button->text() == label)
                return button;
        return nullptr;
    }
};

// Waits until the list settles on a body other than the progress indicator.
#define SETTLE(screen) QTRY_VERIFY_WITH_TIMEOUT((screen)->bodyState() != "loading", 10000)
