#pragma once

#include <QJsonObject>

class FakeBackend;

// The tables of the demo spaces with their tokens and menu links, orders
// placed at some of them (for the waiter's scan), and each space's menu link.
void seedMenuTables(FakeBackend& backend);

// `order` seated at a table of its space when it is a table order: the table of its number, or, for a
// number the space does not have, one of its tables; other orders are given back as they are.
QJsonObject seatAtTable(const FakeBackend& backend, QJsonObject order);
