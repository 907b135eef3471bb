#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/profile/sign_out.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <algorithm>

using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kProduits = QStringLiteral("/pos/products");
const QString kProduit = QStringLiteral("/pos/products/p1");
const QString kRefresh = QStringLiteral("/auth/refresh");

} // namespace

// A product deleted, its answer lost (it landed: the product is gone). Then
// its stock is set: refused for an expired token, so nothing of it is carried
// out, and while the token is renewed the session moves (the user signs out,
// or the renewal is refused and the session ends), so the write is given up
// without being sent again. Back in the same account, the deletion tapped
// again is the same action, nothing having shown its outcome nor changed the
// product since: replayed, it is told done. Were its key ended by the refused
// stock, the deletion would go under a new key and be told the product is not
// found.
class TstTry75abRefusedAtBoundary : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    bool productThere() { return !f.backend().item(kProduits, "p1").isEmpty(); }

private slots:
    void init() {
        f.start();
        f.backend().setCollection(kProduits,
                                  QJsonArray{QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
    }
    void cleanup() { f.stop(); }

    void aDeletionTappedAgainAfterARefusedWrite_data() {
        QTest::addColumn<QString>("between");
        QTest::newRow("déconnexion et retour, rien d'autre") << "déconnexion";
        QTest::newRow("stock refusé (jeton expiré), renouvelé, rejoué") << "renouvelé";
        QTest::newRow("stock refusé (jeton expiré), déconnexion pendant le renouvellement")
            << "déconnexion pendant le renouvellement";
        QTest::newRow("stock refusé (jeton expiré), renouvellement refusé, reconnexion")
            << "session terminée";
    }
    void aDeletionTappedAgainAfterARefusedWrite() {
        QFETCH(QString, between);
        write_faults::begin(f.backend(), QStringLiteral("signout"));
        f.backend().loseAnswerNext(kProduit);
        QVERIFY(uncertainWrite(failureOf(apiClient().del(kProduit))));
        QVERIFY(!productThere());

        std::exception_ptr stockFailure;
        if (between == u"déconnexion") {
            await(sign_out::signOut());
        } else {
            f.backend().expireAccessTokens();
            if (between == u"session terminée")
                f.backend().revokeRefreshTokens();
            else
                f.backend().inject(
                    {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kRefresh, .method = "POST"});
            QCoro::Task<QJsonValue> stock = apiClient().patch(kProduit, QJsonObject{{"stock", 7}});
            if (between == u"déconnexion pendant le renouvellement") {
                QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
                QCoro::Task<> out = sign_out::signOut();
                QTRY_VERIFY(session::noAccount());
                f.backend().releaseHeld();
                await(std::move(out));
            } else if (between == u"renouvelé") {
                QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
                f.backend().releaseHeld();
            }
            stockFailure = failureOf(std::move(stock));
            QVERIFY(stockFailure);
            QVERIFY(!mayHaveLanded(stockFailure));
            // Refused for its token; replayed once renewed (refused again: the product is gone).
            QCOMPARE(f.backend().requestsTo(kProduit, "PATCH").size(), between == u"renouvelé" ? 2 : 1);
        }
        if (between != u"renouvelé")
            write_faults::signIn(f.backend());

        const std::exception_ptr again = failureOf(apiClient().del(kProduit));
        const QList<FakeRequest> sent = f.backend().requestsTo(kProduit, "DELETE");
        QVERIFY2(!again && !productThere(),
                 qPrintable(
                     QStringLiteral("deletion tapped again told \"%1\" (%2 DELETE reached the backend, "
                                    "the last under the first tap's key: %3; the stock told \"%4\")")
                         .arg(toldOf(again))
                         .arg(sent.size())
                         .arg(sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key")
                                  ? QStringLiteral("yes")
                                  : QStringLiteral("no"),
                              toldOf(stockFailure))));
    }
};

QTEST_MAIN(TstTry75abRefusedAtBoundary)
#include "tst_try75ab_refused_at_boundary.moc"
