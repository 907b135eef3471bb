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
using testenv::toldOf;

namespace {
const QString kOrder = FakeMenu::kOrders + QStringLiteral("/o1");
const QString kStatut = kOrder + QStringLiteral("/statut");
const QString kPayer = kOrder + QStringLiteral("/payer");

QCoro::Task<QJsonValue> setStatut(const QString& statut) {
    return apiClient().patch(kStatut, QJsonObject{{"statut", statut}});
}
} // namespace

// "Prête" tapped twice, the first on its way (it landed); the second waits
// for it. Then, the user's last action, the order is paid (or its delivery
// set), answered. Whatever the waiting tap does, the order must end as the
// user's last action left it: paid.
class TstTrial75yPaidWhileWaiting : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeMenu> menu;

    QJsonObject order() const {
        for (const QJsonValue& o : backend->collection(FakeMenu::kOrders))
            if (o.toObject().value("id").toString() == QLatin1String("o1"))
                return o.toObject();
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
        FakeBackend::Fault hold;
        hold.kind = lost ? FakeBackend::Fault::Kind::HoldThenLose : FakeBackend::Fault::Kind::Hold;
        hold.pathContains = kStatut;
        hold.method = "PATCH";
        backend->inject(hold);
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
