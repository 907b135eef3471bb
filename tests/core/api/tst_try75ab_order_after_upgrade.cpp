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

using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
const QString kStatut = kOrder + QStringLiteral("/statut");
const QString kPayer = kOrder + QStringLiteral("/payer");

QCoro::Task<QJsonValue> setStatut(const QString& statut) {
    return apiClient().patch(kStatut, QJsonObject{{"statut", statut}});
}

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

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenu> menu;

    QString statut() const {
        return backend->item(FakeMenu::kOrders, QStringLiteral("o1")).value("statut").toString();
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

    void aStatusTappedAgainAfterAnUpdate_data() {
        QTest::addColumn<bool>("statusKeyFromEarlierVersion");
        QTest::newRow("même version") << false;
        QTest::newRow("statut rangé par la version d'avant") << true;
    }
    void aStatusTappedAgainAfterAnUpdate() {
        QFETCH(bool, statusKeyFromEarlierVersion);
        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut(QStringLiteral("PRETE")))));
        QCOMPARE(statut(), QStringLiteral("PRETE"));
        restartFrom(testenv::storeLeftByAKill(), statusKeyFromEarlierVersion);

        backend->inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kPayer, .method = "PATCH"});
        QCoro::Task<QJsonValue> paid = apiClient().patch(kPayer, QJsonObject{});
        QVERIFY(backend->waitForRequests(2));
        QCOMPARE(statut(), QStringLiteral("PAYEE"));
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        restartFrom(std::move(disk), false);

        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        const QList<FakeRequest> sent = backend->requestsTo(kStatut, "PATCH");
        QVERIFY2(again || statut() == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again told \"%1\", the order left %2 (%3 "
                                           "sendings, the last under the first tap's key: %4)")
                                .arg(toldOf(again), statut())
                                .arg(sent.size())
                                .arg(sent.last().header("Idempotency-Key") ==
                                             sent.first().header("Idempotency-Key")
                                         ? QStringLiteral("yes")
                                         : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTry75abOrderAfterUpgrade)
#include "tst_try75ab_order_after_upgrade.moc"
