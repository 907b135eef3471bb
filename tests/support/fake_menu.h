#pragma once

#include <QJsonObject>
#include <QString>

class FakeBackend;

// The digital menu's order changes on top of the fake backend's collection
// "/event/menu/commandes": status, payment, delivery and rental steps (each
// answering the changed order) and the day's recap by table, computed from
// the space's orders created today. Unknown ids answer 404.
class FakeMenu {
public:
    explicit FakeMenu(FakeBackend& backend);

    static inline const QString kOrders = QStringLiteral("/event/menu/commandes");
};
