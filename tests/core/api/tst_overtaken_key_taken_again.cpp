#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kPromotions = QStringLiteral("/host/promotions");
const QString kPromo = QStringLiteral("/host/promotions/p1");

QCoro::Task<QJsonValue> setActive(bool active) {
    return apiClient().patch(kPromo, QJsonObject{{"active", active}});
}
} // namespace

// Two windows on one promotion: a suspension still in flight in the first while
// the second sets it on, then suspends it again.
class TstOvertakenKeyTakenAgain : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    bool active() const { return backend->item(kPromotions, QStringLiteral("p1")).value("active").toBool(); }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kPromotions,
                               {QJsonObject{{"id", "p1"}, {"titre", "Happy hour"}, {"active", true}}});
    }
    void cleanup() { api.stop(); }

    // Schedule: window 1 suspends p1 ("active": false), carried out, its answer
    // slow and then lost; meanwhile window 2 sets p1 on (answered: on), then
    // suspends it again, which is cut before the backend takes it
    // ("Enregistrement incertain"); window 1's answer is lost after that. The
    // user of window 2 suspends p1 once more.
    // Expected: p1 was seen on after window 1's suspension, so that suspension
    // is behind the user: the last one is carried out, p1 ends suspended.
    // Found: the same suspension taken again while window 1's was in flight
    // clears what had overtaken window 1's key (the answered "on"); window 1's
    // key is kept when its answer is lost, the last suspension goes under it,
    // the backend answers window 1's suspension again: told done, p1 stays on.
    void theLastSuspensionIsCarriedOut() {
        backend->inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                         .delayMs = 600,
                         .pathContains = kPromo,
                         .method = "PATCH"});
        QCoro::Task<QJsonValue> first = setActive(false);
        QVERIFY(backend->waitForRequests(1));
        QVERIFY(!active());

        await(setActive(true));
        QVERIFY(active());

        backend->dropNext(kPromo);
        QVERIFY(uncertainWrite(failureOf(setActive(false))));
        QVERIFY(active());
        QVERIFY(uncertainWrite(failureOf(std::move(first))));

        const std::exception_ptr last = failureOf(setActive(false));
        QVERIFY2(!last, qPrintable(last ? userMessage(last) : QString()));
        QVERIFY2(!active(), "told suspended, p1 is still on");
    }
};

QTEST_MAIN(TstOvertakenKeyTakenAgain)
#include "tst_overtaken_key_taken_again.moc"
