#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/pos/pos_storage.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kProduits = QStringLiteral("/event/pos/produits");
const QString kCoca = QStringLiteral("/event/pos/produits/p1");
} // namespace

// A product's stock typed in the catalogue (a write the client keys itself)
// and the till's sync setting it after a sale (under the sale's own key) are
// two contents of the same write.
class TstStockTypedAgainAfterSync : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    int stockOnBackend() const { return backend->item(kProduits, "p1").value("stock").toInt(); }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kProduits, {QJsonObject{{"id", "p1"},
                                                       {"nom", "Coca"},
                                                       {"prix", 500},
                                                       {"stock", 20},
                                                       {"caisseId", pos_models::kCaisseDefautId}}});
    }
    void cleanup() { api.stop(); }

    // The user types 10, its answer lost (it landed). The till's sync, whose
    // read of the till's products began before, sets 9 after a sale, its answer
    // lost too (it landed). The user types 10 again: the backend's state is
    // no longer the first 10's, so this is a new action, carried out, and
    // never a replay of the first one told "10" while the backend keeps 9.
    void aStockTypedAgainAfterTheSyncSetAnotherIsCarriedOut() {
        backend->holdNext(kProduits, "GET");
        QCoro::Task<QJsonValue> syncRead =
            apiClient().get(kProduits, {{QStringLiteral("caisseId"), pos_models::kCaisseDefautId}});
        QVERIFY(backend->waitForRequests(1));

        backend->loseAnswerNext(kCoca);
        const std::exception_ptr typed = failureOf(
            pos_models::updateStockBackend(QStringLiteral("p1"), 10, {}, {}, pos_models::kCaisseDefautId));
        QVERIFY(uncertainWrite(typed));
        QCOMPARE(stockOnBackend(), 10);

        backend->releaseHeld();
        await(std::move(syncRead)); // began before the loss: it says nothing of it

        backend->loseAnswerNext(kCoca);
        const std::exception_ptr synced = failureOf(pos_models::updateStockBackend(
            QStringLiteral("p1"), 9, {}, QStringLiteral("vente-ab12cd34-1-0-0")));
        QVERIFY(uncertainWrite(synced));
        QCOMPARE(stockOnBackend(), 9);

        std::optional<int> again;
        const std::exception_ptr retyped = failureOf([&again]() -> QCoro::Task<> {
            again = (co_await pos_models::updateStockBackend(QStringLiteral("p1"), 10, {}, {},
                                                             pos_models::kCaisseDefautId))
                        .stock;
        }());
        const QList<FakeRequest> sent = backend->requestsTo(kCoca, "PATCH");
        QCOMPARE(sent.size(), 3);
        QVERIFY2(
            stockOnBackend() == 10,
            qPrintable(QStringLiteral("the user told %1 (stock %2), the backend keeps %3; the second "
                                      "typing sent under the first one's key: %4")
                           .arg(retyped ? userMessage(retyped) : QStringLiteral("done"))
                           .arg(again ? QString::number(*again) : QStringLiteral("-"))
                           .arg(stockOnBackend())
                           .arg(sent[2].header("Idempotency-Key") == sent[0].header("Idempotency-Key"))));
    }
};

QTEST_MAIN(TstStockTypedAgainAfterSync)
#include "tst_stock_typed_again_after_sync.moc"
