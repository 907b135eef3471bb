#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kCoca;
using menu_order_case::kTillProducts;
using menu_order_case::setStock;

// The stock 10 sent, its answer held; 10 tapped again twice (from two
// windows) while it is on its way, and between the two taps the stock 7 is
// written as the row says. Whatever the waiting taps are told, the product
// must end as the user's last tap left it (10), and a tap told done must
// leave it so.
class TstTrial75zThreeWaiting : public QObject {
    Q_OBJECT

    menu_order_case::StockFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    int stockOnBackend() const { return menu_order_case::cocaStock(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void theLastTapStands_data() {
        QTest::addColumn<bool>("firstLost");
        QTest::addColumn<QString>("between");
        for (const bool lost : {false, true})
            for (const char* between : {"repondue", "perdue", "500", "refusee 409", "annulee"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, 7 %2").arg(lost ? "10 perdue" : "10 répondue", between)))
                    << lost << QString::fromLatin1(between);
    }
    void theLastTapStands() {
        QFETCH(bool, firstLost);
        QFETCH(QString, between);
        menu_order_case::holdAnswer(*backend, kCoca, "PATCH", firstLost);
        QCoro::Task<QJsonValue> first = setStock(10);
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> second = setStock(10);
        await(apiClient().get(kTillProducts)); // a round trip: the tap waits

        if (between == QLatin1String("perdue"))
            backend->loseAnswerNext(kCoca);
        else if (between == QLatin1String("500"))
            backend->landThenFailNext(500, kCoca);
        else if (between == QLatin1String("refusee 409"))
            backend->failNext(409, kCoca);
        const Cancellation cancel = Cancellation::create();
        if (between == QLatin1String("annulee"))
            cancel.cancel();
        const std::exception_ptr seven = failureOf(setStock(7, cancel));
        QCOMPARE(bool(seven), between != QLatin1String("repondue"));

        QCoro::Task<QJsonValue> third = setStock(10);
        await(apiClient().get(kTillProducts));
        backend->releaseHeld();
        QCOMPARE(bool(failureOf(std::move(first))), firstLost);
        const std::exception_ptr b = failureOf(std::move(second));
        const std::exception_ptr c = failureOf(std::move(third));
        QVERIFY2(!c || uncertainWrite(c), qPrintable(toldOf(c)));
        QVERIFY2(
            stockOnBackend() == 10,
            qPrintable(QStringLiteral("the last tap (10) told \"%1\", the one before \"%2\"; the product "
                                      "keeps %3 (%4 PATCH reached the backend)")
                           .arg(toldOf(c), toldOf(b))
                           .arg(stockOnBackend())
                           .arg(backend->count(kCoca, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75zThreeWaiting)
#include "tst_trial75z_three_waiting.moc"
