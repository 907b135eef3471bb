#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
const QString kStatut = kOrder + QStringLiteral("/statut");

QCoro::Task<QJsonValue> setStatut(const QString& statut) {
    return apiClient().patch(kStatut, QJsonObject{{"statut", statut}});
}
} // namespace

// An update of an order's status waits for the same content already on its
// way. Another write of the same order, made by the user after the first and
// before the waiting one and answered meanwhile, changes what the waiting one
// would do: told done, the order must stand as it asked.
class TstTrialWaitingOrder : public QObject {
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

    // 1. "En préparation" sent, landed, its answer slow (held).
    // 2. Between: nothing / another status chosen / the order paid (its own
    //    action, answered: the status becomes PAYEE).
    // 3. "En préparation" tapped again: it waits for the first.
    // 4. The first's answer comes. The waiting tap, told done, must leave the
    //    order "EN_PREPARATION", or be sent, or be told it was not done.
    void aWaitingStatusToldDoneLeavesTheOrderAsItAsked_data() {
        QTest::addColumn<QString>("between");
        QTest::newRow("rien entre") << QString();
        QTest::newRow("un autre statut choisi entre") << QStringLiteral("statut");
        QTest::newRow("payée entre (son action)") << QStringLiteral("payer");
        QTest::newRow("payée entre (écriture en file)") << QStringLiteral("payer en file");
    }
    void aWaitingStatusToldDoneLeavesTheOrderAsItAsked() {
        QFETCH(QString, between);
        backend->holdNext(kStatut, "PATCH");
        QCoro::Task<QJsonValue> first = setStatut(QStringLiteral("EN_PREPARATION"));
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(statut(), QStringLiteral("EN_PREPARATION"));

        if (between == QLatin1String("statut"))
            QVERIFY(!failureOf(setStatut(QStringLiteral("PRETE"))));
        else if (between == QLatin1String("payer"))
            QVERIFY(!failureOf(apiClient().patch(kOrder + QStringLiteral("/payer"), QJsonObject{})));
        else if (between == QLatin1String("payer en file")) // the offline queue's replay
            QVERIFY(!failureOf(apiClient()._requestWithRetry(
                kOrder + QStringLiteral("/payer"),
                ApiClient::withIdempotencyKey(ApiClient::sender("PATCH", QJsonObject{}),
                                              QStringLiteral("q1")))));
        if (!between.isEmpty())
            QVERIFY(statut() != QLatin1String("EN_PREPARATION"));

        QCoro::Task<QJsonValue> again = setStatut(QStringLiteral("EN_PREPARATION"));
        await(apiClient().get(FakeMenu::kOrders)); // a round trip: the tap waits
        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(first)));
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY2(last || statut() == QLatin1String("EN_PREPARATION"),
                 qPrintable(QStringLiteral("the last tap told done unsent (%1 PATCH of the status), the "
                                           "order left %2")
                                .arg(backend->count(kStatut, "PATCH"))
                                .arg(statut())));
    }
};

QTEST_MAIN(TstTrialWaitingOrder)
#include "tst_trial_waiting_order.moc"
