#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/device_store.h"
#include "support/fake_menu.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
const QString kStatut = kOrder + QStringLiteral("/statut");
const QString kPayer = kOrder + QStringLiteral("/payer");

QCoro::Task<QJsonValue> setStatut(const QString& statut) {
    return apiClient().patch(kStatut, QJsonObject{{"statut", statut}});
}

} // namespace

// An order's status set, its answer lost (it landed). Then the order is paid
// from this device, and the program is killed while the payment is on its
// way (it landed: the order is paid). Started again, the device finds both
// keys. The payment, made after the status was first sent, may have landed:
// the status tapped again is the user's new action, not a replay that tells
// "done" while the order stands paid.
class TstTrial75zKilledAfterPayment : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenu> menu;

    QString statut() const {
        for (const QJsonValue& o : backend->collection(FakeMenu::kOrders))
            if (o.toObject().value("id").toString() == QLatin1String("o1"))
                return o.toObject().value("statut").toString();
        return {};
    }

private slots:
    void init() {
        QVERIFY(api.start());
        menu = std::make_unique<FakeMenu>(*backend);
        backend->setCollection(FakeMenu::kOrders,
                               {QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"statut", "EN_ATTENTE"}}});
    }
    void cleanup() {
        menu.reset();
        api.stop();
    }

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

        backend->inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kPayer, .method = "PATCH"});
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
        const QList<FakeRequest> sent = backend->requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            again || statut() == QLatin1String("PRETE"),
            qPrintable(QStringLiteral("\"Prête\" tapped again after the restart told \"%1\", the order left "
                                      "%2 (sent under the first tap's key: %3)")
                           .arg(toldOf(again), statut())
                           .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTrial75zKilledAfterPayment)
#include "tst_trial75z_killed_after_payment.moc"
