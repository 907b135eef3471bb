#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kEspaces = QStringLiteral("/event/espaces");

QCoro::Task<QJsonValue> createSalleB() {
    return apiClient().post(kEspaces, QJsonObject{{"nom", "Salle B"}});
}
} // namespace

// Two windows make the same creation at once: two actions, each with its key.
// The second one's answer is lost, the first one's comes; the user retries the
// second.
class TstSecondWriteInFlight : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
    }
    void cleanup() { api.stop(); }

    // Schedule: window 1 creates "Salle B" (carried out, its answer held back);
    // window 2 creates "Salle B" too while the first is in flight (it gets a
    // key of its own), carried out, its answer lost: "Enregistrement
    // incertain"; window 1's answer comes ("Salle B" created); the user of
    // window 2 taps "Créer" again, nothing read meanwhile.
    // Expected: the retry is window 2's action again, under its key: the
    // backend answers it again, and holds two "Salle B", one per action.
    // Found: the key of a write sent while the same write was in flight is
    // never kept: the retry goes under a new key and the backend creates a
    // third "Salle B".
    void theRetryOfTheSecondCreationIsMadeOnce() {
        backend->holdNext(kEspaces, "POST");
        QCoro::Task<QJsonValue> first = createSalleB();
        QVERIFY(backend->waitForRequests(1));

        backend->loseAnswerNext(kEspaces);
        const std::exception_ptr lost = failureOf(createSalleB());
        QVERIFY(uncertainWrite(lost));
        const QByteArray secondKey = backend->requestsTo(kEspaces, "POST").last().header("Idempotency-Key");

        backend->releaseHeld();
        await(std::move(first));
        QCOMPARE(backend->collection(kEspaces).size(), 3);

        const std::exception_ptr retry = failureOf(createSalleB());
        QVERIFY2(!retry, qPrintable(retry ? userMessage(retry) : QString()));
        QCOMPARE(backend->collection(kEspaces).size(), 3);
        QCOMPARE(backend->requestsTo(kEspaces, "POST").last().header("Idempotency-Key"), secondKey);
    }
};

QTEST_MAIN(TstSecondWriteInFlight)
#include "tst_second_write_in_flight.moc"
