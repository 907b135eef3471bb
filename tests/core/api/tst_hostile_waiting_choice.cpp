#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kPromos = QStringLiteral("/event/menu/promos");
const QString kPromo = QStringLiteral("/event/menu/promos/pm1");
const QString kEspaces = QStringLiteral("/event/espaces");

QCoro::Task<QJsonValue> setActif(bool actif) {
    return apiClient().patch(kPromo, QJsonObject{{"actif", actif}});
}

QCoro::Task<QJsonValue> createSalleB(std::chrono::milliseconds timeout) {
    return apiClient().post(kEspaces, QJsonObject{{"nom", "Salle B"}}, timeout);
}
} // namespace

// Writes of one content waiting for the same content on its way, while the
// user changes their mind and the session renews its token.
class TstHostileWaitingChoice : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    // The "actif" values the backend received for the promotion, in order.
    QList<bool> actifsSent() const {
        QList<bool> sent;
        for (const FakeRequest& request : backend->requestsTo(kPromo, "PATCH"))
            sent << request.jsonObject().value("actif").toBool();
        return sent;
    }

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kPromos, {QJsonObject{{"id", "pm1"}, {"code", "A10"}, {"actif", true}}});
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
    }
    void cleanup() { api.stop(); }

    // Window 1 suspends the promotion (slow), window 2 suspends it too and
    // waits; the user reactivates it (answered), then suspends it once more
    // from window 3, which waits too. Window 2's tap was made before the
    // reactivation: the user has chosen since, so it is not sent. Only
    // window 3's suspension may follow the reactivation.
    void aTapMadeBeforeAnotherChoiceStaysUnsentWhenTheFirstChoiceComesBack() {
        backend->holdNext(kPromo, "PATCH");
        QCoro::Task<QJsonValue> first = setActif(false);
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> second = setActif(false);
        await(apiClient().get(kPromos)); // a round trip: the second waits

        QVERIFY(!failureOf(setActif(true)));
        QCoro::Task<QJsonValue> third = setActif(false);
        await(apiClient().get(kPromos));
        QCOMPARE(actifsSent(), (QList<bool>{false, true}));

        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(first)));
        const std::exception_ptr f2 = failureOf(std::move(second));
        const std::exception_ptr f3 = failureOf(std::move(third));
        QVERIFY(!f2 && !f3);
        QVERIFY2(actifsSent() == (QList<bool>{false, true, false}),
                 qPrintable(QStringLiteral("%1 suspensions sent after the reactivation, for one tap made "
                                           "after it")
                                .arg(actifsSent().size() - 2)));
    }

    // A write's time-out is a deadline for the whole call. The first creation
    // meets an expired token: its 401 comes late, the token is renewed and the
    // creation is replayed with a deadline of its own. The same creation from
    // another window, waiting for it, still ends at its own deadline.
    void aWaitingWriteEndsAtItsDeadlineWhenTheOneItWaitsForIsReplayed() {
        backend->setRequireAuth(true);
        backend->signIn();
        backend->expireAccessTokens();
        backend->inject({.kind = FakeBackend::Fault::Kind::Delay,
                         .delayMs = 1000,
                         .pathContains = kEspaces,
                         .method = "POST"});
        backend->inject({.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kEspaces, .method = "POST"});
        const std::chrono::milliseconds deadline(1500);
        QCoro::Task<QJsonValue> first = createSalleB(deadline);
        QVERIFY(backend->waitForRequests(1));
        QElapsedTimer clock;
        clock.start();
        const std::exception_ptr second = failureOf(createSalleB(deadline));
        const qint64 took = clock.elapsed();
        const std::exception_ptr f1 = failureOf(std::move(first));
        backend->releaseHeld();
        QVERIFY2(took < deadline.count() + 800,
                 qPrintable(QStringLiteral("the second write, given %1 ms, ended after %2 ms (%3); the "
                                           "first: %4; \"Salle B\" on the backend: %5")
                                .arg(deadline.count())
                                .arg(took)
                                .arg(second ? userMessage(second) : QStringLiteral("told done"))
                                .arg(f1 ? userMessage(f1) : QStringLiteral("told done"))
                                .arg(backend->collection(kEspaces).size() - 1)));
    }
};

QTEST_MAIN(TstHostileWaitingChoice)
#include "tst_hostile_waiting_choice.moc"
