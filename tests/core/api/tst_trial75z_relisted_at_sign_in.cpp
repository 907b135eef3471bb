#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/menu_order_case.h"
#include "support/write_faults.h"

#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

using menu_order_case::kCoca;
using menu_order_case::setStock;

// A product's stock set, its answer slow. While it is on its way the product
// is deleted, and that answer is lost (it landed: the product is gone). The
// deletion is later than the stock: the stock's late outcome says nothing of
// it, and the deletion tapped again is a replay (the backend answers its
// first answer). Between the two taps the user signs out and back into the
// same account, or nothing happens.
class TstTrial75zRelistedAtSignIn : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    bool productThere() { return menu_order_case::cocaThere(f.backend()); }

private slots:
    void init() {
        f.start();
        menu_order_case::setCoca(f.backend());
    }
    void cleanup() { f.stop(); }

    void aDeletionTappedAgainAfterSigningBackIn_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("stockAnsweredFirst");
        QTest::addColumn<bool>("stockCancelled");
        QTest::newRow("rien entre les deux (le stock répondu tard)") << false << false << false;
        QTest::newRow("le stock annulé en route, sans déconnexion") << false << false << true;
        QTest::newRow("le stock répondu, puis déconnexion et retour") << true << true << false;
        QTest::newRow("déconnexion et retour (le stock coupé)") << true << false << false;
    }
    void aDeletionTappedAgainAfterSigningBackIn() {
        QFETCH(bool, signOut);
        QFETCH(bool, stockAnsweredFirst);
        QFETCH(bool, stockCancelled);
        const Cancellation cancel = Cancellation::create();
        write_faults::begin(f.backend(), QStringLiteral("signout"));
        menu_order_case::holdAnswer(f.backend(), kCoca, "PATCH", false);
        QCoro::Task<QJsonValue> stock = setStock(7, cancel);
        QTRY_COMPARE(f.backend().count(kCoca, "PATCH"), 1);

        f.backend().loseAnswerNext(kCoca);
        QVERIFY(uncertainWrite(failureOf(apiClient().del(kCoca))));
        QVERIFY(!productThere());

        if (stockAnsweredFirst) {
            f.backend().releaseHeld();
            QVERIFY(!failureOf(std::move(stock)));
        }
        if (signOut) {
            await(sign_out::signOut());
            if (!stockAnsweredFirst)
                QVERIFY(failureOf(std::move(stock)));
            f.backend().releaseHeld();
            write_faults::signIn(f.backend());
        } else if (stockCancelled) {
            // Cut after it left: it may have landed, as at a sign-out.
            cancel.cancel();
            QVERIFY(uncertainWrite(failureOf(std::move(stock))));
            f.backend().releaseHeld();
        } else {
            f.backend().releaseHeld();
            QVERIFY(!failureOf(std::move(stock)));
        }

        const std::exception_ptr again = failureOf(apiClient().del(kCoca));
        QVERIFY2(
            !again && !productThere(),
            qPrintable(QStringLiteral("deletion tapped again: told %1 (sent under the first tap's key: %2, "
                                      "%3 DELETE reached the backend)")
                           .arg(again ? userMessage(again) : QStringLiteral("done"))
                           .arg(menu_order_case::lastUnderFirstKey(f.backend(), kCoca, "DELETE"))
                           .arg(f.backend().count(kCoca, "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75zRelistedAtSignIn)
#include "tst_trial75z_relisted_at_sign_in.moc"
