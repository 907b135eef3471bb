#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/session/session_start.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kRefresh = u"/auth/refresh"_s;
const QString kReservations = u"/event/reservations"_s;
} // namespace

// One action kept under its own name (a withdrawal: one at a time), asked
// while the token has expired: refused 401, and the token is renewed. While
// the renewal runs, the same action is asked again (another window, the same
// content). Its key is on its way: the second asking goes under it, and the
// backend carries the action out once.
class TstTry75afTapDuringRenewal : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // | asked again                               | carried out |
    // | while the first is on its way (no 401)    | once        |
    // | while the first waits for the renewal     | once        |
    void secondTapWhileRenewing_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("sans renouvellement, la première en route") << u"sending"_s;
        QTest::newRow("pendant le renouvellement") << u"renewing"_s;
    }
    void secondTapWhileRenewing() {
        QFETCH(QString, when);
        f.backend().setCollection(kReservations, {});
        write_faults::signIn(f.backend());
        const QJsonObject body{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}, {"montantTotal", 150000}};

        if (when == u"sending"_s) {
            f.backend().holdNext(kReservations, "POST");
        } else {
            f.backend().expireAccessTokens();
            f.backend().inject(
                {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kRefresh, .method = "POST"});
        }
        const auto ask = [body]() -> QCoro::Task<QJsonValue> {
            co_return co_await ActionKey::kept(u"retrait"_s)
                .send(
                    [body](QString key) -> QCoro::Task<QJsonValue> {
                        co_return co_await apiClient().post(kReservations, body, ApiClient::kDefaultTimeout,
                                                            key);
                    },
                    u"150000"_s);
        };
        QCoro::Task<QJsonValue> first = ask();
        if (when == u"renewing"_s)
            QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
        else
            QTRY_COMPARE(f.backend().requestsTo(kReservations, "POST").size(), 1);
        QCoro::Task<QJsonValue> second = ask();
        // The second asking has reached the backend before the first goes on.
        QTRY_COMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        f.backend().releaseHeld();
        const QString told1 = toldOf(failureOf(std::move(first)));
        const QString told2 = toldOf(failureOf(std::move(second)));

        const QList<FakeRequest> sent = f.backend().requestsTo(kReservations, "POST");
        QSet<QByteArray> keys;
        for (const FakeRequest& r : sent)
            keys.insert(r.header("Idempotency-Key"));
        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(held == 1,
                 qPrintable(u"first told \"%1\", second told \"%2\": carried out %3 times, %4 keys sent"_s
                                .arg(told1, told2)
                                .arg(held)
                                .arg(keys.size())));
    }
};

QTEST_MAIN(TstTry75afTapDuringRenewal)
#include "tst_try75af_tap_during_renewal.moc"
