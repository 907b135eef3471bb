#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_menu.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setStatut;

// An order's status set, its answer lost (it landed). Then the order is paid
// from this device, and that write's outcome is not known either (it landed
// too: the order is paid). The same status tapped again: the device cannot
// tell it a retry of the first any more than after an answered payment, and a
// replay under the first tap's key tells the user the status is set while the
// order stands paid.
class TstTrial75yUncertainBetween : public QObject {
    Q_OBJECT

    menu_order_case::OrderFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    QString statut() const { return menu_order_case::statutOf(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // 1. "Prête" sent: carried out, its answer lost.
    // 2. "Encaisser": carried out (PAYEE), its answer lost / a 500 after it
    //    was carried out / answered (the case the device knows); or refused,
    //    or never sent (nothing changed: the order stays "PRETE").
    // 3. "Prête" tapped again. Told done, the order must be "PRETE".
    void aStatusTappedAgainAfterAnUncertainPayment_data() {
        QTest::addColumn<QString>("payment");
        QTest::newRow("payée, réponse perdue") << QStringLiteral("perdue");
        QTest::newRow("payée, 500 après l'avoir faite") << QStringLiteral("500");
        QTest::newRow("payée par la file, réponse perdue") << QStringLiteral("file perdue");
        QTest::newRow("payée, répondue") << QStringLiteral("repondue");
        QTest::newRow("payée par la file, répondue") << QStringLiteral("file repondue");
        QTest::newRow("déconnexion et retour, puis payée, répondue") << QStringLiteral("session repondue");
        QTest::newRow("paiement refusé (409)") << QStringLiteral("refusee 409");
        QTest::newRow("paiement refusé (503)") << QStringLiteral("refusee 503");
        QTest::newRow("paiement jamais parti (annulé)") << QStringLiteral("refusee annulee");
    }
    void aStatusTappedAgainAfterAnUncertainPayment() {
        QFETCH(QString, payment);
        backend->loseAnswerNext(kStatut);
        QVERIFY(failureOf(setStatut(QStringLiteral("PRETE"))));
        QCOMPARE(statut(), QStringLiteral("PRETE"));

        if (payment.startsWith(QLatin1String("session"))) {
            menu_order_case::signOutAndBack();
        }
        if (payment == QLatin1String("perdue"))
            backend->loseAnswerNext(kPayer);
        else if (payment == QLatin1String("500"))
            backend->landThenFailNext(500, kPayer);
        else if (payment == QLatin1String("file perdue"))
            backend->loseAnswerNext(kPayer);
        else if (payment == QLatin1String("refusee 409"))
            backend->failNext(409, kPayer);
        else if (payment == QLatin1String("refusee 503"))
            backend->failNext(503, kPayer);
        const Cancellation cancel = Cancellation::create();
        if (payment == QLatin1String("refusee annulee"))
            cancel.cancel();
        // The offline queue's replay, under the queued write's own key.
        const std::exception_ptr paid =
            payment.startsWith(QLatin1String("file"))
                ? failureOf(menu_order_case::queuedReplay(kPayer, "PATCH", QJsonObject{}))
                : failureOf(apiClient().patch(kPayer, QJsonObject{}, cancel));
        QCOMPARE(bool(paid), !payment.endsWith(QLatin1String("repondue")));
        QCOMPARE(statut(), payment.startsWith(QLatin1String("refusee")) ? QStringLiteral("PRETE")
                                                                        : QStringLiteral("PAYEE"));

        const std::exception_ptr again = failureOf(setStatut(QStringLiteral("PRETE")));
        QVERIFY2(again || statut() == QLatin1String("PRETE"),
                 qPrintable(QStringLiteral("\"Prête\" tapped again told \"%1\", the order left %2 (%3 PATCH "
                                           "of its status reached the backend)")
                                .arg(toldOf(again), statut())
                                .arg(backend->count(kStatut, "PATCH"))));
    }
};

QTEST_MAIN(TstTrial75yUncertainBetween)
#include "tst_trial75y_uncertain_between.moc"
