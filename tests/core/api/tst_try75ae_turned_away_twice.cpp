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
#include "support/device_store.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kRefresh = u"/auth/refresh"_s;
const QString kProduits = u"/pos/products"_s;
const QString kProduit = u"/pos/products/p1"_s;
} // namespace

// A product deleted, the answer lost (it landed). Then its stock is set, and
// that write is refused for an expired token; the program is stopped while
// the token is renewed (killed, or signed out). After the restart, the same
// stock is set again: refused for an expired token once more, stopped again
// during the renewal. Neither stock write reached the backend but to be
// refused, so the deletion tapped again after the last restart is the lost
// one's retry: replayed under its key and told done, never "introuvable".
class TstTry75aeTurnedAwayTwice : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The stock set, refused 401, and the program stopped while the token is
    // renewed: killed (the device restarts from what it held) or signed out.
    void stockRefusedThenStopped(bool killed) {
        f.backend().expireAccessTokens();
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kRefresh, .method = "POST"});
        const qsizetype before = f.backend().requestsTo(kProduit, "PATCH").size();
        QCoro::Task<QJsonValue> stock = apiClient().patch(kProduit, QJsonObject{{"stock", 7}});
        QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
        QCOMPARE(f.backend().requestsTo(kProduit, "PATCH").size(), before + 1);
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        const std::exception_ptr refused = failureOf(std::move(stock));
        QVERIFY(refused && !mayHaveLanded(refused));
        f.backend().clearRequests();
        write_faults::signIn(f.backend());
        if (killed) {
            platform::setPreferences(std::move(disk));
            f.restartProviders();
        }
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // | the stock, refused 401, stopped in the renewal | deletion tapped again |
    // | once, killed                                   | replayed, told done   |
    // | twice, killed each time                        | replayed, told done   |
    // | twice, signed out each time                    | replayed, told done   |
    void aDeletionAfterTwoRefusedWrites_data() {
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("killed");
        QTest::newRow("une fois, tué") << 1 << true;
        QTest::newRow("deux fois, tué chaque fois") << 2 << true;
        QTest::newRow("deux fois, déconnecté chaque fois") << 2 << false;
    }
    void aDeletionAfterTwoRefusedWrites() {
        QFETCH(int, times);
        QFETCH(bool, killed);
        f.backend().setCollection(kProduits, {QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
        write_faults::signIn(f.backend());
        f.backend().loseAnswerNext(kProduit);
        QVERIFY(uncertainWrite(failureOf(apiClient().del(kProduit))));
        QVERIFY(f.backend().item(kProduits, "p1").isEmpty());
        const QByteArray lostKey =
            f.backend().requestsTo(kProduit, "DELETE").first().header("Idempotency-Key");

        for (int i = 0; i < times; ++i)
            stockRefusedThenStopped(killed);

        const std::exception_ptr again = failureOf(apiClient().del(kProduit));
        const QList<FakeRequest> sent = f.backend().requestsTo(kProduit, "DELETE");
        const bool sameKey = !sent.isEmpty() && sent.last().header("Idempotency-Key") == lostKey;
        QVERIFY2(!again && sameKey,
                 qPrintable(u"the deletion tapped again told \"%1\" (under the lost tap's key: %2)"_s.arg(
                     toldOf(again), sameKey ? u"yes"_s : u"no"_s)));
    }
};

QTEST_MAIN(TstTry75aeTurnedAwayTwice)
#include "tst_try75ae_turned_away_twice.moc"
