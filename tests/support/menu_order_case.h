#pragma once

#include "core/api/api_client.h"
#include "core/session/session_generation.h"
#include "support/api_fixture.h"
#include "support/fake_backend.h"
#include "support/fake_menu.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

// The menu's write trials as they start: an order "o1" of space "e1", waiting,
// or the product "p1" "Bière" at 1000; and what they put those writes through.
namespace menu_order_case {

inline const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
inline const QString kStatut = kOrder + QStringLiteral("/statut");
inline const QString kPayer = kOrder + QStringLiteral("/payer");

inline const QString kProducts = QStringLiteral("/event/menu/produits");
inline const QString kBiere = kProducts + QStringLiteral("/p1");

// The backend's orders: the one order `id`, waiting ("EN_ATTENTE").
inline void setWaitingOrder(FakeBackend& backend, const QString& id = QStringLiteral("o1")) {
    backend.setCollection(FakeMenu::kOrders,
                          {QJsonObject{{"id", id}, {"espaceId", "e1"}, {"statut", "EN_ATTENTE"}}});
}

// The order `id` as the backend keeps it, empty when it has none.
inline QJsonObject orderOf(const FakeBackend& backend, const QString& id = QStringLiteral("o1")) {
    return backend.item(FakeMenu::kOrders, id);
}

inline QString statutOf(const FakeBackend& backend, const QString& id = QStringLiteral("o1")) {
    return orderOf(backend, id).value("statut").toString();
}

// The order "o1"'s status set, as its screen sends it.
inline QCoro::Task<QJsonValue> setStatut(const QString& statut) {
    return apiClient().patch(kStatut, QJsonObject{{"statut", statut}});
}

// What the status of "o1" tapped again told, and what it left, for a
// failure's message: the order's status, and whether the last sending went
// under the first one's key.
inline QString toldOfStatutAgain(const FakeBackend& backend, const std::exception_ptr& again) {
    const QList<FakeRequest> sent = backend.requestsTo(kStatut, "PATCH");
    const bool sameKey =
        !sent.isEmpty() && sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
    return QStringLiteral(
               "told \"%1\", the order left %2 (%3 sendings, the last under the first one's key: %4)")
        .arg(testenv::toldOf(again), statutOf(backend))
        .arg(sent.size())
        .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"));
}

// "Bière", "p1", at 1000.
inline QJsonObject biere() {
    return QJsonObject{{"id", "p1"}, {"nom", "Bière"}, {"prix", 1000}};
}

inline bool productThere(const FakeBackend& backend, const QString& id = QStringLiteral("p1")) {
    return !backend.item(kProducts, id).isEmpty();
}

// The order trials' set-up: the client's fixture and the menu's routes, the
// backend holding the order "o1", waiting (none with `withOrder` false).
struct OrderFixture {
    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenu> menu;

    bool start(bool withOrder = true) {
        if (!api.start())
            return false;
        menu = std::make_unique<FakeMenu>(*backend);
        if (withOrder)
            setWaitingOrder(*backend);
        return true;
    }
    void stop() {
        menu.reset();
        api.stop();
    }
};

// The product trials' set-up: the client's fixture, the backend's products
// "Bière" then `others`.
struct ProductFixture {
    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    bool start(const QJsonArray& others = {}) {
        if (!api.start())
            return false;
        QJsonArray products{biere()};
        for (const QJsonValue& other : others)
            products.append(other);
        backend->setCollection(kProducts, products);
        return true;
    }
    void stop() { api.stop(); }
};

// The next `method` to `path` carried out, its answer kept back until
// releaseHeld(), then given (or, `lost`, the connection broken off instead).
inline void holdAnswer(FakeBackend& backend, const QString& path, const QByteArray& method, bool lost) {
    FakeBackend::Fault hold;
    hold.kind = lost ? FakeBackend::Fault::Kind::HoldThenLose : FakeBackend::Fault::Kind::Hold;
    hold.pathContains = path;
    hold.method = method;
    backend.inject(hold);
}

// The offline queue's replay of a write, under the queued write's own key.
inline QCoro::Task<QJsonValue> queuedReplay(const QString& path, const QByteArray& method,
                                            std::optional<QJsonObject> body) {
    return apiClient()._requestWithRetry(
        path,
        ApiClient::withIdempotencyKey(ApiClient::sender(method, std::move(body)), QStringLiteral("q1")));
}

// The user signs out and back in.
inline void signOutAndBack() {
    { const session::BoundaryScope out(session::Boundary::SignOut); }
    { const session::BoundaryScope in(session::Boundary::SignIn); }
}

} // namespace menu_order_case
