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

// Two windows make the same creation at once; the second one's answer is lost
// and its user taps "Créer" again. The second waits for the first's outcome,
// then is sent as the same write would be after it: each action is carried out
// once, the retry replayed.
class TstSecondWriteInFlight : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    QList<QByteArray> keys() const {
        QList<QByteArray> all;
        for (const FakeRequest& sent : backend->requestsTo(kEspaces, "POST"))
            all << sent.header("Idempotency-Key");
        return all;
    }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
    }
    void cleanup() { api.stop(); }

    // | window 1's answer | window 2's write                        | "Salle B" kept |
    // | comes             | a key of its own, lost, then retried    | 2              |
    // | lost              | window 1's key: its answer, told done   | 1              |
    void theRetryOfTheSecondCreationIsMadeOnce_data() {
        QTest::addColumn<bool>("firstAnswered");
        QTest::newRow("la première répondue") << true;
        QTest::newRow("la première perdue") << false;
    }
    void theRetryOfTheSecondCreationIsMadeOnce() {
        QFETCH(bool, firstAnswered);
        backend->inject(
            {.kind = firstAnswered ? FakeBackend::Fault::Kind::Hold : FakeBackend::Fault::Kind::HoldThenLose,
             .pathContains = kEspaces,
             .method = "POST"});
        QCoro::Task<QJsonValue> first = createSalleB();
        QVERIFY(backend->waitForRequests(1));

        QCoro::Task<QJsonValue> second = createSalleB();
        await(apiClient().get(kEspaces)); // a round trip: the second is not sent meanwhile
        QCOMPARE(keys().size(), 1);

        if (firstAnswered)
            backend->loseAnswerNext(kEspaces);
        backend->releaseHeld();
        QCOMPARE(uncertainWrite(failureOf(std::move(first))), !firstAnswered);
        const std::exception_ptr secondFailure = failureOf(std::move(second));
        QCOMPARE(uncertainWrite(secondFailure), firstAnswered);
        QCOMPARE(keys().size(), 2);
        QCOMPARE(keys()[1] == keys()[0], !firstAnswered);
        const qsizetype kept = firstAnswered ? 3 : 2;
        QCOMPARE(backend->collection(kEspaces).size(), kept);

        if (!firstAnswered)
            return; // window 2 was answered: its action is done
        // The user of window 2 taps "Créer" again, nothing read meanwhile.
        const std::exception_ptr retry = failureOf(createSalleB());
        QVERIFY2(!retry, qPrintable(retry ? userMessage(retry) : QString()));
        QCOMPARE(backend->collection(kEspaces).size(), kept);
        QCOMPARE(keys().last(), keys()[1]);
    }
};

QTEST_MAIN(TstSecondWriteInFlight)
#include "tst_second_write_in_flight.moc"
