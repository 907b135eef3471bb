#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/impersonation_notifier.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/app_order_case.h"
#include "support/fake_menu.h"

#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;

using menu_order_case::kStatut;
using menu_order_case::setPrete;

// An order's status set to "PRETE" in one session, its answer lost (it
// landed). In the other session (the administrator's own, or "Voir comme"
// of an account), the order is paid, and "Voir comme" starts or stops while
// the payment is on its way: it is given up, and it landed. That payment was
// the other session's; back in the first one, nothing of it shows there, as
// another device's change would not: "Prête" tapped again is the lost tap
// replayed under its key, told done, and the payment stands.
class TstTry75adWriteCutByView : public QObject {
    Q_OBJECT

    AppOrderCase order;
    testenv::AppFixture& f = order.f;

    QString statut() { return order.statut(); }

private slots:
    void init() { order.start(); }
    void cleanup() { order.stop(); }

    // | "Prête" lost in              | paid in, cut by            | "Prête" again              |
    // | "Voir comme"                 | the administrator's, the view started | replayed, paid stays |
    // | the administrator's session  | "Voir comme", the view stopped        | replayed, paid stays |
    void aStatusAfterAPaymentOfTheOtherSession_data() {
        QTest::addColumn<bool>("lostInView");
        QTest::newRow("perdu en Voir comme, payé par l'administrateur") << true;
        QTest::newRow("perdu par l'administrateur, payé en Voir comme") << false;
    }
    void aStatusAfterAPaymentOfTheOtherSession() {
        QFETCH(bool, lostInView);
        if (lostInView)
            viewAsUserX(f.backend());
        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(statut(), u"PRETE"_s);
        if (lostInView)
            await(ImpersonationNotifier::instance().stop());
        else
            viewAsUserX(f.backend());

        QCoro::Task<QJsonValue> paid = menu_order_case::payHeld(f.backend());
        QCOMPARE(statut(), u"PAYEE"_s);
        if (lostInView)
            viewAsUserX(f.backend());
        else
            await(ImpersonationNotifier::instance().stop());
        const std::exception_ptr cut = failureOf(std::move(paid));
        QVERIFY(cut && mayHaveLanded(cut));
        f.backend().releaseHeld();

        const std::exception_ptr again = failureOf(setPrete());
        const bool sameKey = menu_order_case::lastUnderFirstKey(f.backend(), kStatut, "PATCH") == u"yes"_s;
        QVERIFY2(!again && sameKey && statut() == u"PAYEE"_s,
                 qPrintable(u"\"Prête\" tapped again "_s +
                            menu_order_case::toldOfStatutAgain(f.backend(), again)));
    }
};

QTEST_MAIN(TstTry75adWriteCutByView)
#include "tst_try75ad_write_cut_by_view.moc"
