#include "core/api/api_client.h"
#include "core/api/api_exception.h"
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

// A stock write on its way (its answer slow) is overtaken by another stock
// answered: it can never be a retry again. The user signs out before its
// answer comes, and back into the same account.
class TstTrialOvertakenAtSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int stockOnBackend() { return menu_order_case::cocaStock(f.backend()); }

private slots:
    void init() {
        f.start();
        menu_order_case::setCoca(f.backend());
    }
    void cleanup() { f.stop(); }

    // The stock typed 10 again is carried out, never answered with the first
    // sending's reply while the product keeps 7.
    void anOvertakenWriteCutBySignOutIsNeverReplayed() {
        write_faults::begin(f.backend(), QStringLiteral("signout"));
        menu_order_case::holdAnswer(f.backend(), kCoca, "PATCH", true);
        QCoro::Task<QJsonValue> first = setStock(10);
        QTRY_COMPARE(f.backend().count(kCoca, "PATCH"), 1);
        QVERIFY(!failureOf(setStock(7)));
        QCOMPARE(stockOnBackend(), 7);

        await(sign_out::signOut());
        QVERIFY(failureOf(std::move(first)));
        f.backend().releaseHeld();
        write_faults::signIn(f.backend());

        const std::exception_ptr again = failureOf(setStock(10));
        QVERIFY2(!again && stockOnBackend() == 10,
                 qPrintable(QStringLiteral("stock typed 10 again after signing back in: told %1, the product "
                                           "keeps %2 (sent under the first sending's key: %3)")
                                .arg(again ? userMessage(again) : QStringLiteral("done"))
                                .arg(stockOnBackend())
                                .arg(menu_order_case::lastUnderFirstKey(f.backend(), kCoca, "PATCH"))));
    }
};

QTEST_MAIN(TstTrialOvertakenAtSignOut)
#include "tst_trial_overtaken_at_sign_out.moc"
