#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setStatut;

// An update of an order's status waits for the same content already on its
// way. Another write of the same order, made by the user after the first and
// before the waiting one and answered meanwhile, changes what the waiting one
// would do: told done, the order must stand as it asked.
class TstTrialWaitingOrder : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut() const { return menu_order_case::statutOf(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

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
            QVERIFY(!failureOf(apiClient().patch(kPayer, QJsonObject{})));
        else if (between == QLatin1String("payer en file")) // the offline queue's replay
            QVERIFY(!failureOf(menu_order_case::queuedReplay(kPayer, "PATCH", QJsonObject{})));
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
