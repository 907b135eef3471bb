#include "core/api/api_client.h"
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

using menu_order_case::kStatut;
using menu_order_case::setPrete;

// An order's "Prête" tapped, its answer lost (it landed); the device is
// restarted with that key's stored moment at the edge of what a 64-bit
// number holds.
class TstTry75ajDamagedMoment : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture order;
    std::unique_ptr<FakeBackend>& backend = order.backend;

private slots:
    void init() { QVERIFY(order.start()); }
    void cleanup() { order.stop(); }

    // The moment damaged to a large negative number (a store edited by hand,
    // or written by a broken clock). Another device then serves the order,
    // and "Prête" is tapped again. The key's age cannot be known: the action
    // is the user's new one, carried out, or still the kept one; never the
    // program stopped by the moment's arithmetic running past what a 64-bit
    // number holds.
    // | the key's stored moment     |
    // | the smallest number it holds |
    // | -9 223 372 036 000 000 000   |
    void aMomentFarBehind_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("le plus petit") << u"-9223372036854775808"_s;
        QTest::newRow("-9,223e18") << u"-9223372036000000000"_s;
    }
    void aMomentFarBehind() {
        QFETCH(QString, moment);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(menu_order_case::statutOf(*backend), u"PRETE"_s);
        std::unique_ptr<MemoryPreferenceStore> damaged = testenv::storeLeftByAKill();
        const QRegularExpression stored(u"^(\\S* \\S* )\\d+"_s);
        QCOMPARE(testenv::editActionKeys(*damaged, stored, u"\\1"_s + moment), 1);
        platform::setPreferences(std::move(damaged));
        backend->setCollection(FakeMenu::kOrders,
                               {QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"statut", "SERVIE"}}});

        const std::exception_ptr again = failureOf(setPrete());
        QVERIFY2(again || menu_order_case::statutOf(*backend) == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again after the restart "_s +
                            menu_order_case::toldOfStatutAgain(*backend, again)));
    }
};

QTEST_MAIN(TstTry75ajDamagedMoment)
#include "tst_try75aj_damaged_moment.moc"
