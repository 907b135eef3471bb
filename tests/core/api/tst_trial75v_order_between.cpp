#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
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

// An order's status set while its first sending's answer is lost, and the
// order paid (its own action, answered) before the status is set again: the
// status set again is the user's choice against an order now "PAYEE". Told
// done, the order must stand as it asked.
class TstTrial75vOrderBetween : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut() const { return menu_order_case::statutOf(*backend); }

    void pay(const QString& how) {
        if (how == QLatin1String("payer"))
            QVERIFY(!failureOf(MenuApi(apiClient()).payerCommande(QStringLiteral("o1"))));
        else if (how == QLatin1String("payer en file")) // the offline queue's replay
            QVERIFY(!failureOf(menu_order_case::queuedReplay(kPayer, "PATCH", std::nullopt)));
        if (!how.isEmpty())
            QCOMPARE(statut(), QStringLiteral("PAYEE"));
    }

private slots:
    void init() {
        QVERIFY(f.start());
        backend->setCollection(QStringLiteral("/event/espaces"), {QJsonObject{{"id", "e1"}}});
    }
    void cleanup() { f.stop(); }

    // 1. "En préparation" sent, carried out, its answer lost (the user sees
    //    "Enregistrement incertain"), or a 500 after it was carried out.
    // 2. The order paid (its own action, answered): the order is "PAYEE".
    // 3. "En préparation" tapped again. Told done, the order must be
    //    "EN_PREPARATION" again; else it must not be told done.
    void aStatusSetAgainAfterThePaymentIsCarriedOut_data() {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("between");
        for (const bool failed : {false, true}) {
            const char* first = failed ? "500 après l'écriture" : "réponse perdue";
            QTest::addRow("%s, rien entre", first) << failed << QString();
            QTest::addRow("%s, payée entre (son action)", first) << failed << QStringLiteral("payer");
            QTest::addRow("%s, payée entre (écriture en file)", first)
                << failed << QStringLiteral("payer en file");
        }
    }
    void aStatusSetAgainAfterThePaymentIsCarriedOut() {
        QFETCH(bool, failed);
        QFETCH(QString, between);
        if (failed)
            backend->landThenFailNext(500, kStatut);
        else
            backend->loseAnswerNext(kStatut);
        QVERIFY(failureOf(
            MenuApi(apiClient()).setCommandeStatut(QStringLiteral("o1"), QStringLiteral("EN_PREPARATION"))));
        QCOMPARE(statut(), QStringLiteral("EN_PREPARATION"));
        pay(between);

        const std::exception_ptr last = failureOf(
            MenuApi(apiClient()).setCommandeStatut(QStringLiteral("o1"), QStringLiteral("EN_PREPARATION")));
        QVERIFY2(
            last || statut() == QLatin1String("EN_PREPARATION"),
            qPrintable(QStringLiteral("told \"%1\", the order left %2 (%3 PATCH of the status reached it)")
                           .arg(toldOf(last), statut())
                           .arg(backend->count(kStatut, "PATCH"))));
    }

    // The same, the second tap made while the first is still on its way: the
    // first's answer is lost after the payment, and the tap waiting for it is
    // then sent under the first's key.
    void aWaitingStatusAfterThePaymentIsCarriedOut_data() {
        QTest::addColumn<QString>("between");
        QTest::newRow("rien entre") << QString();
        QTest::newRow("payée entre (son action)") << QStringLiteral("payer");
        QTest::newRow("payée entre (écriture en file)") << QStringLiteral("payer en file");
    }
    void aWaitingStatusAfterThePaymentIsCarriedOut() {
        QFETCH(QString, between);
        menu_order_case::holdAnswer(*backend, kStatut, "PATCH", true);
        QCoro::Task<QJsonValue> first =
            MenuApi(apiClient()).setCommandeStatut(QStringLiteral("o1"), QStringLiteral("EN_PREPARATION"));
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(statut(), QStringLiteral("EN_PREPARATION"));
        pay(between);

        QCoro::Task<QJsonValue> again =
            MenuApi(apiClient()).setCommandeStatut(QStringLiteral("o1"), QStringLiteral("EN_PREPARATION"));
        await(
            apiClient().get(QStringLiteral("/event/espaces"))); // another record's round trip: the tap waits
        backend->releaseHeld();
        QVERIFY(failureOf(std::move(first)));
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY2(
            last || statut() == QLatin1String("EN_PREPARATION"),
            qPrintable(QStringLiteral("told \"%1\", the order left %2 (%3 PATCH of the status reached it)")
                           .arg(toldOf(last), statut())
                           .arg(backend->count(kStatut, "PATCH"))));
    }

    // The first tap's call is cancelled (its screen closed) once it has left,
    // the second waiting for it: the status was set; the second is told done
    // or that the outcome is unknown, never a plain failure, and the order is
    // set once.
    void aWaitingStatusWhenTheFirstIsCancelled() {
        backend->holdNext(kStatut, "PATCH");
        const Cancellation closed = Cancellation::create();
        QCoro::Task<QJsonValue> first =
            apiClient().patch(kStatut, QJsonObject{{"statut", "EN_PREPARATION"}}, closed);
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> again =
            MenuApi(apiClient()).setCommandeStatut(QStringLiteral("o1"), QStringLiteral("EN_PREPARATION"));
        await(apiClient().get(QStringLiteral("/event/espaces")));
        closed.cancel();
        const std::exception_ptr f1 = failureOf(std::move(first));
        backend->releaseHeld();
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY2(!f1 || !failedOutright(f1), qPrintable(toldOf(f1)));
        QVERIFY2(!last || !failedOutright(last), qPrintable(toldOf(last)));
        QCOMPARE(statut(), QStringLiteral("EN_PREPARATION"));
    }
};

QTEST_MAIN(TstTrial75vOrderBetween)
#include "tst_trial75v_order_between.moc"
