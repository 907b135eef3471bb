#pragma once

class FakeBackend;

// The till's catalogue on the backend: products of the till "default" (the
// device's first till) and of a second till "bar" (a till created on the device
// under that id), some of them low on stock for the till dashboard. The
// device's first catalogue import is taken only for a till without products.
void seedPos(FakeBackend& backend);
