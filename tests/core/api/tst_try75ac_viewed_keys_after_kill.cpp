#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/impersonation_notifier.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/device_store.h"
#include "support/fake_menu.h"
#include "support/test_wait.h"

#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;

namespace {
// The status "Prête" tapped.
QCoro::Task<QJsonValue> setPrete() {
    return menu_order_case::setStatut(QStringLiteral("PRETE"));
}

} // namespace

// Under "Voir comme", an order's status set, its answer lost (it landed);
// then the order paid, the program killed while the payment is on its way
// (it landed). Both keys are the viewed account's, kept below its place.
class TstTry75acViewedKeysAfterKill : public QObject {
    Q_OBJECT

    AppOrderCase order;
    testenv::AppFixture& f = order.f;

    QString statut() { return order.statut(); }

private slots:
    void init() { order.start(); }
    void cleanup() { order.stop(); }

    // | after the restart                                         | "Prête" again    |
    // | still viewing the account                                  | carried out      |
    // | the view stopped, a read of the order as the administrator, viewed again | carried out |
    // | the view stopped and started again at once                  | carried out      |
    void aViewedStatusAfterAKilledPayment_data() {
        QTest::addColumn<int>("after");
        QTest::newRow("toujours en Voir comme") << 0;
        QTest::newRow("vue arrêtée, commande lue par l'administrateur, revue") << 1;
        QTest::newRow("vue arrêtée puis reprise") << 2;
    }
    void aViewedStatusAfterAKilledPayment() {
        QFETCH(int, after);
        viewAsUserX(f.backend());

        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(statut(), u"PRETE"_s);
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kPayer, .method = "PATCH"});
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(statut(), u"PAYEE"_s);

        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        const QStringList names = disk->keys();
        QCOMPARE(std::count_if(names.begin(), names.end(),
                               [](const QString& name) { return name.startsWith(u"cle_action/vue/"_s); }),
                 2);
        f.backend().releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        platform::setPreferences(std::move(disk));
        f.restartProviders();

        if (after != 0) {
            await(ImpersonationNotifier::instance().stop());
            if (after == 1)
                await(apiClient().get(FakeMenu::kOrders));
            viewAsUserX(f.backend());
        }
        const std::exception_ptr tapped = failureOf(setPrete());
        const QList<FakeRequest> sent = f.backend().requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(tapped || statut() == u"PRETE"_s,
                 qPrintable(
                     u"\"Prête\" tapped again told \"%1\", the order left %2 (under the first key: %3)"_s.arg(
                         tapped ? userMessage(tapped) : u"fait"_s, statut(), sameKey ? u"yes"_s : u"no"_s)));
    }
};

QTEST_MAIN(TstTry75acViewedKeysAfterKill)
#include "tst_try75ac_viewed_keys_after_kill.moc"
