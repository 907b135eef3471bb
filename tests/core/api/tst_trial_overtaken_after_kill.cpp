#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/device_store.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;

using menu_order_case::kCoca;
using menu_order_case::setStock;

// A write of a resource on its way (its answer slow) is overtaken by another
// write of that resource (answered, or of another content): the first can
// never be a retry again. The program is killed before the first's answer
// comes; started again, the user makes the first write once more.
class TstTrialOvertakenAfterKill : public QObject {
    Q_OBJECT

    menu_order_case::StockFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    int stockOnBackend() const { return menu_order_case::cocaStock(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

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
        menu_order_case::holdAnswer(*backend, kCoca, "PATCH", true);
        QCoro::Task<QJsonValue> first = setStock(10);
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(stockOnBackend(), 10);

        if (then == 1)
            backend->loseAnswerNext(kCoca);
        const std::exception_ptr other =
            failureOf(setStock(between, {}, then == 2 ? QStringLiteral("vente-1") : QString()));
        QCOMPARE(bool(other), then == 1);
        QCOMPARE(stockOnBackend(), between);

        // Killed now: what is on disk is what the next run finds.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(uncertainWrite(failureOf(std::move(first))));
        platform::setPreferences(std::move(disk));

        const std::exception_ptr again = failureOf(setStock(10));
        QVERIFY2(
            !again && stockOnBackend() == 10,
            qPrintable(QStringLiteral("stock typed 10 again after the restart: told %1, the product keeps "
                                      "%2 (sent under the first sending's key: %3)")
                           .arg(again ? userMessage(again) : QStringLiteral("done"))
                           .arg(stockOnBackend())
                           .arg(menu_order_case::lastUnderFirstKey(*backend, kCoca, "PATCH"))));
    }
};

QTEST_MAIN(TstTrialOvertakenAfterKill)
#include "tst_trial_overtaken_after_kill.moc"
