#pragma once

#include <QJsonObject>

class FakeBackend;
class FakeDashboard;

// The demo organisation's home tab: dashboard figures and the finance summary
// computed from the reservations as they stand, the push test and the version
// routes.
void seedDashboard(FakeBackend& backend, FakeDashboard& dashboard);

// The dashboard's finance figures (a summary asked for without a month),
// computed from the reservations as they stand.
QJsonObject demoDashboardSummary(const FakeBackend& backend);
