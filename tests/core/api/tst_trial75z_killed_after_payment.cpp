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
using testenv::toldOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setStatut;

// An order's status set, its answer lost (it landed). Then the order is paid
// from this device, and the program is killed while the payment is on its
// way (it landed: the order is paid). Started again, the device finds both
// keys. The payment, made after the status was first sent, may have landed:
// the status tapped again is the user's new action, not a replay that tells
// "done" while the order stands paid.
class TstTrial75zKilledAfterPayment : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut() const { return menu_order_case::statutOf(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // After the restart: the status tapped at once, or the payment tapped
    // again first (replayed, answered), then the status.
    void aStatusTappedAgainAfterARestart_data() {
        QTest::addColumn<bool>("payAgain");
        QTest::newRow("le statut aussitôt") << false;
        QTest::newRow("le paiement rejoué d'abord, puis le statut") << true;
    }
    void aStatusTappedAgainAfterARestart() {
        QFETCH(bool, payAgain);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut(QStringLiteral("PRETE")))));
        QCOMPARE(statut(), QStringLiteral("PRETE"));

        menu_order_case::holdAnswer(*backend, kPayer, "PATCH", true);
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QVERIFY(backend->waitForRequests(2));
        QCOMPARE(statut(), QStringLiteral("PAYEE"));

        // Killed now: what is on disk is what the next run finds.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        platform::setPreferences(std::move(disk));

        if (payAgain)
            QVERIFY(!failureOf(apiClient().patch(kPayer, QJsonObject{})));
        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        QVERIFY2(
            again || statut() == QLatin1String("PRETE"),
            qPrintable(QStringLiteral("\"Prête\" tapped again after the restart told \"%1\", the order left "
                                      "%2 (sent under the first tap's key: %3)")
                           .arg(toldOf(again), statut())
                           .arg(menu_order_case::lastUnderFirstKey(*backend, kStatut, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75zKilledAfterPayment)
#include "tst_trial75z_killed_after_payment.moc"
