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

using namespace menu_order_case;
using testenv::failureOf;

namespace {
// The program stops now: the next run starts from what is on disk.
void restartFrom(std::unique_ptr<MemoryPreferenceStore> disk, bool earlierVersion) {
    if (earlierVersion)
        testenv::withoutKeyOrders(*disk);
    platform::setPreferences(std::move(disk));
}
} // namespace

// An order's status set ("Prête"), its answer lost (it landed). The program
// stops before the status is tapped again, and the next run is the one after
// an update, or the same version. In that run the order is paid, and the
// program is killed while the payment is on its way (it landed: the order is
// paid). Started again, the status tapped again must be carried out, not
// replayed and told done while the order stands paid: the payment's key was
// stored after the status's, whichever version stored the status's.
class TstTry75abOrderAfterUpgrade : public QObject {
    Q_OBJECT

    OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void aStatusTappedAgainAfterAnUpdate_data() {
        QTest::addColumn<bool>("statusKeyFromEarlierVersion");
        QTest::newRow("même version") << false;
        QTest::newRow("statut rangé par la version d'avant") << true;
    }
    void aStatusTappedAgainAfterAnUpdate() {
        QFETCH(bool, statusKeyFromEarlierVersion);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut(QStringLiteral("PRETE")))));
        QCOMPARE(statutOf(*backend), QStringLiteral("PRETE"));
        restartFrom(testenv::storeLeftByAKill(), statusKeyFromEarlierVersion);

        holdAnswer(*backend, kPayer, "PATCH", true);
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QTRY_COMPARE(backend->requestsTo(kPayer, "PATCH").size(), 1);
        QCOMPARE(statutOf(*backend), QStringLiteral("PAYEE"));
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        restartFrom(std::move(disk), false);

        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        QVERIFY2(again || statutOf(*backend) == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again after the restart ") +
                            toldOfStatutAgain(*backend, again)));
    }
};

QTEST_MAIN(TstTry75abOrderAfterUpgrade)
#include "tst_try75ab_order_after_upgrade.moc"
