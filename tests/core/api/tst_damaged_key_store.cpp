#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/device_store.h"
#include "support/menu_order_case.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::failureOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setPrete;

// An order's status set, its answer lost (it landed: "PRETE"); the device is
// restarted with that key's stored order or moment odd. What came since
// decides, as for any kept key: the later key of the order, or the key's age.
class TstDamagedKeyStore : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture order;
    std::unique_ptr<FakeBackend>& backend = order.backend;

    // "Prête" tapped, its answer lost; the device restarted with its key's
    // stored field edited.
    bool lostThenRestartedWith(const QRegularExpression& stored, const QString& replacement) {
        backend->loseAnswerNext(kStatut);
        if (!uncertainWrite(failureOf(setPrete())) || menu_order_case::statutOf(*backend) != u"PRETE"_s)
            return false;
        std::unique_ptr<MemoryPreferenceStore> damaged = testenv::storeLeftByAKill();
        testenv::editActionKeys(*damaged, stored, replacement);
        platform::setPreferences(std::move(damaged));
        return true;
    }

private slots:
    void init() { QVERIFY(order.start()); }
    void cleanup() { order.stop(); }

    // Then the order paid and the program killed while the payment is on its
    // way (it landed: "PAYEE"). The payment is the later key of the order
    // whatever the earlier one holds: "Prête" tapped again after the restart
    // is the user's new action.
    // | the status key's stored order | "Prête" again after the restart |
    // | "#" alone                     | carried out                     |
    // | negative                      | carried out                     |
    // | the largest number it holds   | carried out                     |
    // | beyond any number             | carried out                     |
    // | beyond 32 bits                | carried out                     |
    // | 2^53 - 1                      | carried out                     |
    void aDamagedOrderBeforeALaterKey_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("sans chiffres") << QString();
        QTest::newRow("négatif") << u"-1"_s;
        QTest::newRow("le plus grand") << u"18446744073709551615"_s;
        QTest::newRow("au-delà") << u"99999999999999999999999"_s;
        QTest::newRow("au-delà de 32 bits") << u"4294967296"_s;
        QTest::newRow("2^53 - 1") << u"9007199254740991"_s;
    }
    void aDamagedOrderBeforeALaterKey() {
        QFETCH(QString, order);
        QVERIFY(lostThenRestartedWith(QRegularExpression(u"^(\\S* \\S* \\d+)#\\d+"_s), u"\\1#"_s + order));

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

    // Then another device serves the order ("SERVIE"). The key was made two
    // hours ago: longer than the client keeps its writes' keys, so "Prête"
    // tapped again is a new action, carried out. A stored moment ahead of now
    // was written by a clock set back since: made two hours ago by a clock a
    // day ahead, or a minute ago by one set right since, nothing tells which.
    // Its age is not known, so the key stays the write's (a write carried out
    // is never made twice) and ages from now on: "Prête" is replayed under it.
    // | the key's stored moment                            | "Prête" again       |
    // | two hours ago                                       | carried out         |
    // | ahead of now by 22 h (a clock a day ahead, set right) | replayed, told done |
    // | ten years ahead                                     | replayed, told done |
    void anOldKeyStoredAhead_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("replayed");
        QTest::newRow("il y a deux heures") << qint64(-2 * 3600) << false;
        QTest::newRow("en avance de 22 h, horloge remise à l'heure") << qint64(22 * 3600) << true;
        QTest::newRow("dix ans en avance") << qint64(10) * 365 * 24 * 3600 << true;
    }
    void anOldKeyStoredAhead() {
        QFETCH(qint64, offset);
        QVERIFY(
            lostThenRestartedWith(QRegularExpression(u"^(\\S* \\S* )\\d+"_s),
                                  u"\\1"_s + QString::number(QDateTime::currentSecsSinceEpoch() + offset)));
        // Another device serves the order.
        backend->setCollection(FakeMenu::kOrders,
                               {QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"statut", "SERVIE"}}});

        QFETCH(bool, replayed);
        const std::exception_ptr again = failureOf(setPrete());
        const bool underFirstKey = menu_order_case::lastUnderFirstKey(*backend, kStatut, "PATCH") == u"yes"_s;
        QVERIFY2(replayed ? !again && underFirstKey && menu_order_case::statutOf(*backend) == u"SERVIE"_s
                          : !underFirstKey && menu_order_case::statutOf(*backend) == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again after the restart "_s +
                            menu_order_case::toldOfStatutAgain(*backend, again)));
    }
};

QTEST_MAIN(TstDamagedKeyStore)
#include "tst_damaged_key_store.moc"
