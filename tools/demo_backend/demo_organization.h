#pragma once

#include <QStringList>

class FakeOrganization;

// Seeds the demo organisation; returns the invitation codes it created
// (a waiter, a cashier, a security agent).
QStringList seedOrganization(FakeOrganization& organization);
