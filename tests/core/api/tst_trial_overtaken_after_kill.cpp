#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/device_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kProduits = QStringLiteral("/pos/products");
const QString kProduit = QStringLiteral("/pos/products/p1");

QCoro::Task<QJsonValue> setStock(int stock, QString key = {}) {
    return apiClient().patch(kProduit, QJsonObject{{"stock", stock}}, {}, std::move(key));
}

} // namespace

// A write of a resource on its way (its answer slow) is overtaken by another
// write of that resource (answered, or of another content): the first can
// never be a retry again. The program is killed before the first's answer
// comes; started again, the user makes the first write once more.
class TstTrialOvertakenAfterKill : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    int stockOnBackend() const { return backend->item(kProduits, "p1").value("stock").toInt(); }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kProduits, {QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
    }
    void cleanup() { api.stop(); }

    // | then, while the stock 10 is on its way           | the backend's stock |
    // | another stock (7) typed, answered                | 7                   |
    // | another stock (7) typed, its answer lost          | 7                   |
    // | the till's sale written under its own key (9)     | 9                   |
    // After the restart the user types 10 again: it must be carried out (a
    // new key), not answered with the first sending's reply while the
    // product keeps 7 or 9.
    void anOvertakenWriteIsNeverReplayedAfterAKill_data() {
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("between");
        QTest::newRow("une autre valeur répondue") << 0 << 7;
        QTest::newRow("une autre valeur, sa réponse perdue") << 1 << 7;
        QTest::newRow("la vente de la caisse sous sa clé, répondue") << 2 << 9;
    }
    void anOvertakenWriteIsNeverReplayedAfterAKill() {
        QFETCH(int, then);
        QFETCH(int, between);
        using Kind = FakeBackend::Fault::Kind;
        backend->inject({.kind = Kind::HoldThenLose, .pathContains = kProduit, .method = "PATCH"});
        QCoro::Task<QJsonValue> first = setStock(10);
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(stockOnBackend(), 10);

        if (then == 1)
            backend->loseAnswerNext(kProduit);
        const std::exception_ptr other =
            failureOf(setStock(between, then == 2 ? QStringLiteral("vente-1") : QString()));
        QCOMPARE(bool(other), then == 1);
        QCOMPARE(stockOnBackend(), between);

        // Killed now: what is on disk is what the next run finds.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(uncertainWrite(failureOf(std::move(first))));
        platform::setPreferences(std::move(disk));

        const std::exception_ptr again = failureOf(setStock(10));
        const QList<FakeRequest> sent = backend->requestsTo(kProduit, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            !again && stockOnBackend() == 10,
            qPrintable(QStringLiteral("stock typed 10 again after the restart: told %1, the product keeps "
                                      "%2 (sent under the first sending's key: %3)")
                           .arg(again ? userMessage(again) : QStringLiteral("done"))
                           .arg(stockOnBackend())
                           .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTrialOvertakenAfterKill)
#include "tst_trial_overtaken_after_kill.moc"
