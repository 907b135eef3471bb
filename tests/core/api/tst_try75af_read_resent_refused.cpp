#include "core/api/api_client.h"
#include "core/session/session_start.h"
#include "support/api_fixture.h"
#include "support/app_fixture.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kRefresh = u"/auth/refresh"_s;
const QString kReservations = u"/event/reservations"_s;
} // namespace

// A read whose connection closed before its answer, sent again by the network
// layer on its own, that copy refused for a token expired in between: a read
// changes nothing, so its 401 is a 401: the token is renewed and the read
// answered.
class TstTry75afReadResentRefused : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void readResentThen401() {
        f.backend().setCollection(kReservations, {QJsonObject{{"id", "r1"}, {"nomEvenement", "Mariage"}}});
        write_faults::signIn(f.backend());
        auto* once = new QObject(&f.backend());
        connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
            if (r.method == "GET" && r.path.contains(kReservations)) {
                f.backend().expireAccessTokens();
                once->deleteLater();
            }
        });
        f.backend().closeUnansweredNext(kReservations);
        QCoro::Task<QJsonValue> read = apiClient().get(kReservations);
        const std::exception_ptr failed = failureOf(std::move(read));
        QVERIFY2(!failed, qPrintable(u"told \"%1\", %2 renewals"_s.arg(toldOf(failed))
                                         .arg(f.backend().requestsTo(kRefresh, "POST").size())));
        QCOMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
    }
};

QTEST_MAIN(TstTry75afReadResentRefused)
#include "tst_try75af_read_resent_refused.moc"
