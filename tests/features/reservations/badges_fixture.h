#pragma once

#include "detail_fixture.h"
#include "features/reservations/reservations_routes.h"
#include "features/reservations/screens/badge_detail_sheet.h"
#include "features/reservations/screens/badges_tab.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"

#include <QJsonArray>

// The detail fixture with badges on the fake backend and the "Badges QR" tab at hand.
struct BadgesFixture : DetailFixture {
    static QJsonObject badge(const QString& id, const QString& name, const QString& type = "STANDARD",
                             bool entered = false, const QString& statut = "ACTIF") {
        return {{"id", id},         {"reservationId", "r1"}, {"nomInvite", name},      {"typeBadge", type},
                {"statut", statut}, {"checkedIn", entered},  {"codeQr", "TAVIK-" + id}};
    }

    // The detail page of "r1", loaded, on its "Badges QR" tab, with `badges` stored.
    _BadgesTab* openTab(const QJsonArray& badges = {}) {
        start();
        reservations_routes::install();
        backend().setCollection("/event/qr/badges", badges);
        screen = openDetail();
        if (!testenv::waitFor([this] { return DetailFixture::loaded(screen); }))
            return nullptr;
        screen->view()->tabBar()->setCurrentIndex(2);
        auto* tab = qobject_cast<_BadgesTab*>(screen->view()->tab("Badges QR"));
        if (!tab || !testenv::waitFor([tab] {
                return !tab->figures().isEmpty() || tab->findChild<QWidget*>("erreur")->isVisible();
            }))
            return nullptr;
        return tab;
    }

    // The painted row `row` of the tab's list.
    static RowCanvas::Recording painted(_BadgesTab* tab, int row) {
        if (!testenv::waitFor([tab] { return tab->list()->viewport()->width() > 200; }))
            return {};
        return tab->list()->paintedRow(row);
    }

    ReservationDetailScreen* screen = nullptr;
};
