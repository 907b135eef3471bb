#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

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

// "Encaisser" sent, and the connection cut before the backend read it
// (nothing carried out; the device cannot tell it from a lost answer). Then
// "Prête", carried out, its answer lost. "Encaisser" tapped again: the
// backend carries it out now, after the status (the order is paid). "Prête"
// tapped again must then be carried out (or fail), never be replayed and told
// done while the order stands paid.
class TstTrial75zReplayLandingLate : public QObject {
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
        const QList<FakeRequest> sent = backend->requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            again || statut() == QLatin1String("PRETE"),
            qPrintable(QStringLiteral("\"Prête\" tapped again told \"%1\", the order left %2 (sent under the "
                                      "first tap's key: %3)")
                           .arg(toldOf(again), statut())
                           .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTrial75zReplayLandingLate)
#include "tst_trial75z_replay_landing_late.moc"
