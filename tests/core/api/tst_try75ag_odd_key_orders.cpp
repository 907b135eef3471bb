#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/device_store.h"
#include "support/menu_order_case.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::failureOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setPrete;

namespace {
// The device's action keys with their order replaced by `order` (what a
// damaged or hand-edited store may hold).
void withKeyOrder(PreferenceStore& store, const QString& order) {
    static const QRegularExpression stored(u"^(\\S* \\S* \\d+)#\\d+"_s);
    for (const QString& name : store.keys())
        if (name.startsWith(u"cle_action/"_s))
            store.setString(name,
                            store.getString(name).value_or(QString()).replace(stored, u"\\1#"_s + order));
}
} // namespace

// An order's status set, its answer lost (it landed: "PRETE"); the device is
// restarted with that key's stored order damaged; then the order is paid and
// the program killed while the payment is on its way (it landed: "PAYEE").
// The payment is the later key of the order whatever the earlier one holds:
// "Prête" tapped again after the restart is the user's new action.
class TstTry75agOddKeyOrders : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture order;
    std::unique_ptr<FakeBackend>& backend = order.backend;

private slots:
    void init() { QVERIFY(order.start()); }
    void cleanup() { order.stop(); }

    // | the status key's stored order | "Prête" again after the restart |
    // | "#" alone                     | carried out                     |
    // | negative                      | carried out                     |
    // | the largest number it holds   | carried out                     |
    // | beyond any number             | carried out                     |
    // | beyond 32 bits                | carried out                     |
    void aDamagedOrderBeforeALaterKey_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("sans chiffres") << QString();
        QTest::newRow("négatif") << u"-1"_s;
        QTest::newRow("le plus grand") << u"18446744073709551615"_s;
        QTest::newRow("au-delà") << u"99999999999999999999999"_s;
        QTest::newRow("au-delà de 32 bits") << u"4294967296"_s;
    }
    void aDamagedOrderBeforeALaterKey() {
        QFETCH(QString, order);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(menu_order_case::statutOf(*backend), u"PRETE"_s);

        std::unique_ptr<MemoryPreferenceStore> damaged = testenv::storeLeftByAKill();
        withKeyOrder(*damaged, order);
        platform::setPreferences(std::move(damaged));

        menu_order_case::holdAnswer(*backend, kPayer, "PATCH", true);
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QVERIFY(backend->waitForRequests(2));
        QCOMPARE(menu_order_case::statutOf(*backend), u"PAYEE"_s);
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        platform::setPreferences(std::move(disk));

        const std::exception_ptr again = failureOf(setPrete());
        QVERIFY2(again || menu_order_case::statutOf(*backend) == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again after the restart "_s +
                            menu_order_case::toldOfStatutAgain(*backend, again)));
    }
};

QTEST_MAIN(TstTry75agOddKeyOrders)
#include "tst_try75ag_odd_key_orders.moc"
