#pragma once

class FakeAccounts;
class FakeBackend;

// The demo's accounts (the owner, a platform administrator, a cashier of the
// team), its team members and the organisation's branding.
void seedAccounts(FakeBackend& backend, FakeAccounts& accounts);
