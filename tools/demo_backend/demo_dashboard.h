#pragma once

class FakeBackend;
class FakeDashboard;

// The demo organisation's home tab: dashboard figures computed from the
// reservations as they stand, the push test and the version routes. Its
// finance figures are the ledger's (FakeFinance).
void seedDashboard(FakeBackend& backend, FakeDashboard& dashboard);
