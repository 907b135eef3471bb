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

using menu_order_case::kStatut;
using menu_order_case::setPrete;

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
        QCoro::Task<QJsonValue> paid = menu_order_case::payHeld(f.backend());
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
        QVERIFY2(tapped || statut() == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again "_s +
                            menu_order_case::toldOfStatutAgain(f.backend(), tapped)));
    }
};

QTEST_MAIN(TstTry75acViewedKeysAfterKill)
#include "tst_try75ac_viewed_keys_after_kill.moc"
