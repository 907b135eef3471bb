#pragma once

class FakeBackend;

// The tables of the demo spaces with their tokens and menu links, orders
// placed at some of them (for the waiter's scan), and each space's menu link.
void seedMenuTables(FakeBackend& backend);
