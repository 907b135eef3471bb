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
using testenv::toldOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setStatut;

// "Prête" tapped twice, the first on its way (it landed); the second waits
// for it. Then, the user's last action, the order is paid (or its delivery
// set), answered. Whatever the waiting tap does, the order must end as the
// user's last action left it: paid.
class TstTrial75yPaidWhileWaiting : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QJsonObject order() const { return menu_order_case::orderOf(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // 1. "Prête": carried out, its answer held (or lost).
    // 2. "Prête" again: it waits for the first.
    // 3. "Encaisser": answered, PAYEE.
    // 4. The first's answer comes (or is lost). The order must stay PAYEE.
    void theLastActionStands_data() {
        QTest::addColumn<bool>("lost");
        QTest::newRow("la première répondue") << false;
        QTest::newRow("la première perdue") << true;
    }
    void theLastActionStands() {
        QFETCH(bool, lost);
        menu_order_case::holdAnswer(*backend, kStatut, "PATCH", lost);
        QCoro::Task<QJsonValue> first = setStatut(QStringLiteral("PRETE"));
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> again = setStatut(QStringLiteral("PRETE"));
        await(apiClient().get(FakeMenu::kOrders)); // a round trip: the tap waits

        QVERIFY(!failureOf(apiClient().patch(kPayer, QJsonObject{})));
        QCOMPARE(order().value("statut").toString(), QStringLiteral("PAYEE"));

        backend->releaseHeld();
        QCOMPARE(bool(failureOf(std::move(first))), lost);
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY2(order().value("statut").toString() == QLatin1String("PAYEE"),
                 qPrintable(QStringLiteral("paid last, the order left %1; the waiting tap told \"%2\" (%3 "
                                           "PATCH of its status reached the backend)")
                                .arg(order().value("statut").toString(), toldOf(last))
                                .arg(backend->count(kStatut, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75yPaidWhileWaiting)
#include "tst_trial75y_paid_while_waiting.moc"
