#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;

namespace {
const QString kProduits = QStringLiteral("/pos/products");
const QString kProduit = QStringLiteral("/pos/products/p1");

QCoro::Task<QJsonValue> setStock(int stock) {
    return apiClient().patch(kProduit, QJsonObject{{"stock", stock}});
}

std::exception_ptr failureOf(QCoro::Task<QJsonValue> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
} // namespace

// A stock write on its way (its answer slow) is overtaken by another stock
// answered: it can never be a retry again. The user signs out before its
// answer comes, and back into the same account.
class TstTrialOvertakenAtSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int stockOnBackend() { return f.backend().item(kProduits, "p1").value("stock").toInt(); }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kProduits,
                                  QJsonArray{QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
    }
    void cleanup() { f.stop(); }

    // The stock typed 10 again is carried out, never answered with the first
    // sending's reply while the product keeps 7.
    void anOvertakenWriteCutBySignOutIsNeverReplayed() {
        write_faults::begin(f.backend(), QStringLiteral("signout"));
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = kProduit, .method = "PATCH"});
        QCoro::Task<QJsonValue> first = setStock(10);
        QTRY_COMPARE(f.backend().count(kProduit, "PATCH"), 1);
        QVERIFY(!failureOf(setStock(7)));
        QCOMPARE(stockOnBackend(), 7);

        await(sign_out::signOut());
        QVERIFY(failureOf(std::move(first)));
        f.backend().releaseHeld();
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));

        const std::exception_ptr again = failureOf(setStock(10));
        const QList<FakeRequest> sent = f.backend().requestsTo(kProduit, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(!again && stockOnBackend() == 10,
                 qPrintable(QStringLiteral("stock typed 10 again after signing back in: told %1, the product "
                                           "keeps %2 (sent under the first sending's key: %3)")
                                .arg(again ? userMessage(again) : QStringLiteral("done"))
                                .arg(stockOnBackend())
                                .arg(sameKey ? QStringLiteral("yes") : QStringLiteral("no"))));
    }
};

QTEST_MAIN(TstTrialOvertakenAtSignOut)
#include "tst_trial_overtaken_at_sign_out.moc"
