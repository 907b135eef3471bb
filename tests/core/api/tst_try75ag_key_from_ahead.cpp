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

using menu_order_case::kStatut;
using menu_order_case::setPrete;

namespace {
// The device's action keys as made at `seconds` since the epoch (by the
// device's clock of that moment).
void madeAt(PreferenceStore& store, qint64 seconds) {
    static const QRegularExpression made(u"^(\\S* \\S* )\\d+"_s);
    for (const QString& name : store.keys())
        if (name.startsWith(u"cle_action/"_s))
            store.setString(name, store.getString(name).value_or(QString()).replace(
                                      made, u"\\1"_s + QString::number(seconds)));
}
} // namespace

// An order's status set, its answer lost (it landed: "PRETE"); then another
// device sets it "SERVIE". The device was restarted since, and the key of
// the lost write was made two hours ago: longer than the client keeps its
// writes' keys, so "Prête" tapped again is a new action, carried out. So too
// when the device's clock was a day ahead when the key was made (its time
// since corrected): its stored moment lies ahead of now.
class TstTry75agKeyFromAhead : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture order;
    std::unique_ptr<FakeBackend>& backend = order.backend;

private slots:
    void init() { QVERIFY(order.start()); }
    void cleanup() { order.stop(); }

    // | the key's stored moment                          | "Prête" again |
    // | two hours ago                                     | carried out   |
    // | two hours ago, by a clock a day ahead (now + 22 h) | carried out   |
    // | ten years ahead                                    | carried out   |
    void anOldKeyStoredAhead_data() {
        QTest::addColumn<qint64>("offset");
        QTest::newRow("il y a deux heures") << qint64(-2 * 3600);
        QTest::newRow("il y a deux heures, horloge en avance d'un jour") << qint64(22 * 3600);
        QTest::newRow("dix ans en avance") << qint64(10) * 365 * 24 * 3600;
    }
    void anOldKeyStoredAhead() {
        QFETCH(qint64, offset);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(menu_order_case::statutOf(*backend), u"PRETE"_s);
        backend->setCollection(FakeMenu::kOrders,
                               {QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"statut", "SERVIE"}}});

        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        madeAt(*disk, QDateTime::currentSecsSinceEpoch() + offset);
        platform::setPreferences(std::move(disk));

        const std::exception_ptr again = failureOf(setPrete());
        QVERIFY2(again || menu_order_case::statutOf(*backend) == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again after the restart "_s +
                            menu_order_case::toldOfStatutAgain(*backend, again)));
    }
};

QTEST_MAIN(TstTry75agKeyFromAhead)
#include "tst_try75ag_key_from_ahead.moc"
