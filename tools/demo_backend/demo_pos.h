#pragma once

class FakeBackend;

// The till's catalogue on the backend: products of the till "default" (the
// device's first till) and a bar's catalogue, which goes to the first other
// till that asks for its products (the first till created on the device), some
// of them low on stock for the till dashboard. The device's first catalogue
// import is taken only for a till without products.
void seedPos(FakeBackend& backend);
