#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/device_store.h"
#include "support/fake_menu.h"

#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
const QString kStatut = kOrder + QStringLiteral("/statut");
const QString kPayer = kOrder + QStringLiteral("/payer");

QCoro::Task<QJsonValue> setStatut() {
    return apiClient().patch(kStatut, QJsonObject{{"statut", "PRETE"}});
}

} // namespace

// An order's status set by an earlier version, its answer lost (it landed):
// the device keeps its key without an order. This version then pays the
// order, and the program is killed while the payment is on its way (it
// landed: the order is paid). The payment's key, stored with an order, can
// only have been taken after the key an earlier version stored.
class TstTry75acUnorderedBesideOrdered : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenu> menu;

    QString statut() const { return backend->item(FakeMenu::kOrders, "o1").value("statut").toString(); }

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

    // | the payment, after the upgrade          | "Prête" tapped again after the restart |
    // | killed on its way                        | carried out (the order shows "PRETE")  |
    // | killed on its way, then replayed, answered | carried out                            |
    void aStatusKeptByAnEarlierVersion_data() {
        QTest::addColumn<bool>("payAgain");
        QTest::newRow("tué en route") << false;
        QTest::newRow("tué en route, puis rejoué et répondu") << true;
    }
    void aStatusKeptByAnEarlierVersion() {
        QFETCH(bool, payAgain);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut())));
        QCOMPARE(statut(), QStringLiteral("PRETE"));

        // Restarted in this version: the key is as an earlier version stored it.
        std::unique_ptr<MemoryPreferenceStore> upgraded = testenv::storeLeftByAKill();
        testenv::withoutKeyOrders(*upgraded);
        platform::setPreferences(std::move(upgraded));

        backend->inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kPayer, .method = "PATCH"});
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QVERIFY(backend->waitForRequests(2));
        QCOMPARE(statut(), QStringLiteral("PAYEE"));

        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        platform::setPreferences(std::move(disk));

        if (payAgain)
            QVERIFY(!failureOf(apiClient().patch(kPayer, QJsonObject{})));
        const std::exception_ptr again = failureOf(setStatut());
        const QList<FakeRequest> sent = backend->requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(again || statut() == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again after the restart told \"%1\", the order "
                                           "left %2 (sent under the earlier version's key: %3)")
                                .arg(toldOf(again), statut())
                                .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTry75acUnorderedBesideOrdered)
#include "tst_try75ac_unordered_beside_ordered.moc"
