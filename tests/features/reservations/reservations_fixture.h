/*
 * Prepares a running app against a fake backend for tests of the reservations list, and wraps the
 * screen's own accessors so that tests can act on a row or chip by its position or label. A test
 * calls start() first, then openList(), and waits with SETTLE before reading events() or card(),
 * because opening the screen does not wait for its data. The helpers that take a screen are static
 * and keep no state; the backend, the navigator and the stored queue belong to the base fixture.
 */
#pragma once

#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/reservations/screens/reservation_card.h"
#include "features/reservations/screens/reservations_screen.h"
#include "platform/connectivity.h"
#include "support/app_fixture.h"
#include "ui/navigation/navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The shared fixture, signed in, holding three reservations and two spaces,
// with the window on screen.
struct ReservationsFixture : testenv::AppFixture {
    // The reference and the client's name are derived from the id, so "r1" gives "KRV-r1" and
    // "Client r1". Tests can tell the rows apart without more arguments.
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
        AppFixture::start({.manualRetries = true});
        // Both collections are in place before the window shows, so a screen pushed later finds
        // them on its first request.
        backend().setCollection("/event/reservations",
                                QJsonArray{reservation("r1", "OPTION", "Anniversaire Yao"),
                                           reservation("r2", "CONFIRME", "Mariage Koné"),
                                           reservation("r3", "TERMINE", "Séminaire Orange")});
        backend().setCollection("/event/espaces",
                                QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}},
                                           QJsonObject{{"id", "esp-2"}, {"nom", "Rooftop Lagune"}}});
        nav()->show();
    }

    ReservationsScreen* openList() {
        auto* screen = new ReservationsScreen;
        nav()->push(screen);
        return screen;
    }

    // Adds a creation to the stored queue, as an offline submission does.
    void queue(const QJsonObject& body) {
        // Waits for the enqueue to finish, so the write is already in the queue when the test
        // takes its next step.
        testenv::await(providers()
                           .read(pendingWritesProvider.notifier())
                           ->enqueue(PendingWrite::create(
                               "POST", "/event/reservations", body,
                               "Réservation " + body.value("nomEvenement").toString(), "reservation")));
    }

    // Keeps the order of the screen's records, so a comparison with it checks sorting as well as
    // filtering.
    static QStringList events(const ReservationsScreen* screen) {
        QStringList names;
        for (const ReservationRecord& record : screen->records())
            names << record.nomEvenement;
        return names;
    }

    // What the card at `row` draws, by name.
    static RowCanvas::Recording card(const ReservationsScreen* screen, int row) {
        return screen->list()->paintedRow(row);
    }
    static void clickCard(const ReservationsScreen* screen, int row) {
        // The click goes to the viewport because a scrolling view takes its mouse events there,
        // and the row's centre is given in that widget's coordinates.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(row).center());
    }

    // The text must match in full, and a label that no chip carries gives null, so check the
    // result before clicking it.
    static QPushButton* chip(const ReservationsScreen* screen, const QString& label) {
        for (QPushButton* button : screen->findChildren<QPushButton*>("chip"))
            if (button->text() == label)
                return button;
        return nullptr;
    }
};

// Waits until the list settles on a body other than the progress indicator.
#define SETTLE(screen) QTRY_VERIFY((screen)->bodyState() != "loading")
