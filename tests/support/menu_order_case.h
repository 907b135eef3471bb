#pragma once

#include "core/api/api_client.h"
#include "core/cancellation.h"
#include "core/session/session_generation.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/device_store.h"
#include "support/fake_backend.h"
#include "support/fake_menu.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTest>
#include <exception>
#include <memory>
#include <optional>

// The write trials as they start: the menu's order "o1" of space "e1",
// waiting, or its product "p1" "Bière" at 1000; or the till's product "p1"
// "Coca", 3 in stock; and what they put those writes through.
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

// The status "Prête" tapped.
inline QCoro::Task<QJsonValue> setPrete() {
    return setStatut(QStringLiteral("PRETE"));
}

// "Encaisser" of "o1" on its way: carried out at the backend, its answer
// kept back there until releaseHeld(), then the connection broken off.
inline QCoro::Task<QJsonValue> payHeld(FakeBackend& backend) {
    backend.inject(
        {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kPayer, .method = "PATCH"});
    QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
    // Whether it got there, the caller reads from the order paid.
    (void)QTest::qWaitFor([&backend] { return backend.heldCount() == 1; });
    return paid;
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

// "Coca", "p1", 3 in stock, among the till's products.
inline const QString kTillProducts = QStringLiteral("/pos/products");
inline const QString kCoca = kTillProducts + QStringLiteral("/p1");

inline QJsonObject coca() {
    return QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}};
}

// The backend's till products: "Coca" alone.
inline void setCoca(FakeBackend& backend) {
    backend.setCollection(kTillProducts, {coca()});
}

inline bool cocaThere(const FakeBackend& backend) {
    return !backend.item(kTillProducts, QStringLiteral("p1")).isEmpty();
}

inline int cocaStock(const FakeBackend& backend) {
    return backend.item(kTillProducts, QStringLiteral("p1")).value("stock").toInt();
}

// Coca's stock set, under the client's key unless `key` is given.
inline QCoro::Task<QJsonValue> setStock(int stock, Cancellation cancel = {}, QString key = {}) {
    return apiClient().patch(kCoca, QJsonObject{{"stock", stock}}, std::move(cancel), std::move(key));
}

// The stock trials' set-up: the client's fixture, the backend's till products
// "Coca" (none with `withCoca` false).
struct StockFixture {
    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    bool start(bool withCoca = true) {
        if (!api.start())
            return false;
        if (withCoca)
            setCoca(*backend);
        else
            backend->setCollection(kTillProducts, {});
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

// "yes" when the last `method` to `path` the backend read went under the
// first one's key, else "no": what a trial's failure says of a tap again.
inline QString lastUnderFirstKey(const FakeBackend& backend, const QString& path, const QByteArray& method) {
    const QList<FakeRequest> sent = backend.requestsTo(path, method);
    return !sent.isEmpty() && sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key")
               ? QStringLiteral("yes")
               : QStringLiteral("no");
}

// The user signs out and back in.
inline void signOutAndBack() {
    { const session::BoundaryScope out(session::Boundary::SignOut); }
    { const session::BoundaryScope in(session::Boundary::SignIn); }
}

} // namespace menu_order_case
