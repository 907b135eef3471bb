#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/impersonation_notifier.h"
#include "support/app_order_case.h"
#include "support/test_wait.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;

using menu_order_case::kPayer;
using menu_order_case::kStatut;
using menu_order_case::setPrete;

// An order's status set, its answer lost (it landed: "PRETE"). Then the
// order is paid in the same session, and the payment is carried out by the
// backend ("PAYEE") while its answer is on its way. The payment may have
// landed: "Prête" tapped again in that session is the user's new action,
// never the first tap's replay, whether or not "Voir comme" was started or
// stopped (and the session taken back) while the payment was on its way.
class TstTry75agWriteEndedAfterView : public QObject {
    Q_OBJECT

    AppOrderCase order;
    testenv::AppFixture& f = order.f;

private slots:
    void init() { order.start(); }
    void cleanup() { order.stop(); }

    // | the session      | the payment's key | while it is on its way        | "Prête" again |
    // | a viewed account | the form's own    | nothing                       | carried out   |
    // | a viewed account | the form's own    | the view stopped, then again  | carried out   |
    // | a viewed account | the client's      | the view stopped, then again  | carried out   |
    // | the account's    | the form's own    | a view started, then stopped  | carried out   |
    void statusAgainAfterAPaymentCutByTheView_data() {
        QTest::addColumn<bool>("viewed");
        QTest::addColumn<bool>("formKey");
        QTest::addColumn<bool>("moved");
        QTest::newRow("vue, clé du formulaire, rien entre") << true << true << false;
        QTest::newRow("vue, clé du formulaire, vue arrêtée en route") << true << true << true;
        QTest::newRow("vue, clé du client, vue arrêtée en route") << true << false << true;
        QTest::newRow("compte, clé du formulaire, vue ouverte en route") << false << true << true;
    }
    void statusAgainAfterAPaymentCutByTheView() {
        QFETCH(bool, viewed);
        QFETCH(bool, formKey);
        QFETCH(bool, moved);
        ImpersonationNotifier& view = ImpersonationNotifier::instance();
        if (viewed)
            viewAsUserX(f.backend());

        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(order.statut(), u"PRETE"_s);

        menu_order_case::holdAnswer(f.backend(), kPayer, "PATCH", true);
        QCoro::Task<QJsonValue> paid =
            apiClient().patch(kPayer, QJsonObject{}, {}, formKey ? u"paiement-o1-formulaire"_s : QString());
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QCOMPARE(order.statut(), u"PAYEE"_s);
        if (moved && viewed)
            await(view.stop());
        if (moved && !viewed)
            viewAsUserX(f.backend());
        f.backend().releaseHeld();
        QVERIFY(failureOf(std::move(paid)));
        // Back in the session that paid.
        if (moved && viewed)
            viewAsUserX(f.backend());
        if (moved && !viewed)
            await(view.stop());

        const std::exception_ptr again = failureOf(setPrete());
        QVERIFY2(again || order.statut() == u"PRETE"_s,
                 qPrintable(u"\"Prête\" tapped again "_s +
                            menu_order_case::toldOfStatutAgain(f.backend(), again)));
    }
};

QTEST_MAIN(TstTry75agWriteEndedAfterView)
#include "tst_try75ag_write_ended_after_view.moc"
