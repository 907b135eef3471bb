#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setStatut;

// "Encaisser" sent, and the connection cut before the backend read it
// (nothing carried out; the device cannot tell it from a lost answer). Then
// "Prête", carried out, its answer lost. "Encaisser" tapped again: the
// backend carries it out now, after the status (the order is paid). "Prête"
// tapped again must then be carried out (or fail), never be replayed and told
// done while the order stands paid.
class TstTrial75zReplayLandingLate : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut() const { return menu_order_case::statutOf(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // The payment keyed by the client, or by its form (a key in memory,
    // sent again by the form's retry).
    void aStatusTappedAgainAfterTheLatePayment_data() {
        QTest::addColumn<bool>("formKey");
        QTest::newRow("clé du client") << false;
        QTest::newRow("clé du formulaire") << true;
    }
    void aStatusTappedAgainAfterTheLatePayment() {
        QFETCH(bool, formKey);
        ActionKey form;
        const auto pay = [&] {
            return apiClient().patch(kPayer, QJsonObject{}, {}, formKey ? form.take() : QString());
        };
        backend->dropNext(kPayer);
        QVERIFY(uncertainWrite(failureOf(pay())));
        QCOMPARE(statut(), QStringLiteral("EN_ATTENTE"));

        backend->loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut(QStringLiteral("PRETE")))));
        QCOMPARE(statut(), QStringLiteral("PRETE"));

        QVERIFY(!failureOf(pay()));
        QCOMPARE(statut(), QStringLiteral("PAYEE"));

        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        QVERIFY2(
            again || statut() == QLatin1String("PRETE"),
            qPrintable(QStringLiteral("\"Prête\" tapped again told \"%1\", the order left %2 (sent under the "
                                      "first tap's key: %3)")
                           .arg(toldOf(again), statut())
                           .arg(menu_order_case::lastUnderFirstKey(*backend, kStatut, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75zReplayLandingLate)
#include "tst_trial75z_replay_landing_late.moc"
