#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"
#include "support/round_trip.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kTillProducts;

// A creation on its way (its answer held) and the same creation tapped again
// with a short deadline: the held answer is let go around the moment the
// waiting tap's deadline falls, a few milliseconds either side. The waiting
// tap wakes once (no use after free under the address sanitizer), and is
// told done (carried out), its deadline with nothing sent, or an uncertain
// outcome (sent as its deadline fell).
class TstTrial75zDeadlineAsItEnds : public QObject {
    Q_OBJECT

    menu_order_case::StockFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

private slots:
    void init() { QVERIFY(f.start(false)); }
    void cleanup() { f.stop(); }

    void theWaitingTapWakesOnce_data() {
        QTest::addColumn<int>("releaseAfterMs");
        for (int ms = 40; ms <= 80; ms += 4)
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
    }
    void theWaitingTapWakesOnce() {
        QFETCH(int, releaseAfterMs);
        const QJsonObject body{{"nom", "Fanta"}, {"prix", 500}};
        backend->inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kTillProducts, .method = "POST"});
        QCoro::Task<QJsonValue> first = apiClient().create(kTillProducts, body, {}, std::chrono::seconds(5));
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> again =
            apiClient().create(kTillProducts, body, {}, std::chrono::milliseconds(60));
        QTest::qWait(releaseAfterMs);
        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(first)));
        const std::exception_ptr second = failureOf(std::move(again));
        // A second sending that went out has reached the backend, and a
        // wake-up still queued for the waiting tap has run.
        QVERIFY(testenv::roundTrip(*backend));
        const qsizetype made = backend->collection(kTillProducts).size();
        // Told its deadline, it is either unsent (one product) or uncertain.
        QVERIFY2(made == (second ? 1 : 2) || (second && uncertainWrite(second) && made == 2),
                 qPrintable(
                     QStringLiteral("the second tap told \"%1\" (uncertain: %2); %3 products on the backend")
                         .arg(toldOf(second),
                              uncertainWrite(second) ? QStringLiteral("yes") : QStringLiteral("no"))
                         .arg(made)));
    }
};

QTEST_MAIN(TstTrial75zDeadlineAsItEnds)
#include "tst_trial75z_deadline_as_it_ends.moc"
