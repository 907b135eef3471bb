#pragma once

#include "support/fake_backend.h"

#include <QJsonObject>

// The dashboard's side of the fake backend: its computed routes, each
// answering the object set here (tests change them between requests).
//
//   GET  /event/reservations/dashboard   -> dashboard
//   GET  /event/finance/summary          -> finance
//   POST /notifications/test             -> pushTest
//   GET  /app-version?app=event          -> version (no bearer token needed)
// (/auth/me is FakeAccounts'.) Pending menu orders are the "/event/menu/commandes" collection, device
// tokens the "/notifications/device-token" collection.
class FakeDashboard {
public:
    explicit FakeDashboard(FakeBackend& backend);

    QJsonObject dashboard;
    QJsonObject finance;
    QJsonObject pushTest;
    QJsonObject version;
};
