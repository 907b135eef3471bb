#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kCoca;
using menu_order_case::setStock;

// A form keeps its own action's key in memory (a stock set, sent under the
// form's key; or the offline queue replays a queued stock): its answer is lost. Then the product is deleted
// from this device, its answer lost too (it landed: the product is gone). The form's retry goes under its
// first key, taken before the deletion: the backend answers its first answer and changes nothing. The
// deletion tapped again is then a replay, told done; sent under a new key it says "introuvable" although the
// user's deletion went through.
class TstTrial75zFormKeyReplay : public QObject {
    Q_OBJECT

    menu_order_case::StockFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    bool productThere() const { return menu_order_case::cocaThere(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // The earlier write's retry: its key taken again (an in-memory
    // ActionKey), a key the caller holds as it is, or the offline queue's
    // replay of a queued write under the queued key.
    void aDeletionTappedAgainAfterAnEarlierWritesReplay_data() {
        QTest::addColumn<QString>("earlier");
        QTest::newRow("clé d'action en mémoire") << QStringLiteral("action");
        QTest::newRow("clé de l'appelant") << QStringLiteral("appelant");
        QTest::newRow("file hors ligne rejouée") << QStringLiteral("file");
    }
    void aDeletionTappedAgainAfterAnEarlierWritesReplay() {
        QFETCH(QString, earlier);
        ActionKey form;
        const auto stock = [&]() -> QCoro::Task<QJsonValue> {
            if (earlier == QLatin1String("file"))
                return menu_order_case::queuedReplay(kCoca, "PATCH", QJsonObject{{"stock", 9}});
            return setStock(9, {},
                            earlier == QLatin1String("action") ? form.take(QStringLiteral("stock 9"))
                                                               : QStringLiteral("stock-p1-1"));
        };
        backend->loseAnswerNext(kCoca);
        QVERIFY(failureOf(stock()));
        QCOMPARE(menu_order_case::cocaStock(*backend), 9);

        backend->loseAnswerNext(kCoca);
        QVERIFY(uncertainWrite(failureOf(apiClient().del(kCoca))));
        QVERIFY(!productThere());

        // Its retry: the backend answers its first answer, unchanged.
        QVERIFY(!failureOf(stock()));
        const QList<FakeRequest> stocks = backend->requestsTo(kCoca, "PATCH");
        QCOMPARE(stocks.last().header("Idempotency-Key"), stocks.first().header("Idempotency-Key"));
        QVERIFY(!productThere());

        const std::exception_ptr again = failureOf(apiClient().del(kCoca));
        QEXPECT_FAIL("",
                     "a replay under a key the client did not take itself cannot be told from a first "
                     "sending that never reached the backend and lands now: it ends the later key, the side "
                     "that never replays a new action as done",
                     Continue);
        QVERIFY2(!again, qPrintable(QStringLiteral("deletion tapped again told \"%1\" (sent under the first "
                                                   "tap's key: %2)")
                                        .arg(toldOf(again),
                                             menu_order_case::lastUnderFirstKey(*backend, kCoca, "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75zFormKeyReplay)
#include "tst_trial75z_form_key_replay.moc"
