#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/session/session_generation.h"
#include "support/api_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <optional>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kPromo = QStringLiteral("/event/menu/promos/pm1");
const QString kPromos = QStringLiteral("/event/menu/promos");
const QString kEspaces = QStringLiteral("/event/espaces");

QCoro::Task<QJsonValue> setActif(bool actif) {
    return apiClient().patch(kPromo, QJsonObject{{"actif", actif}});
}

QCoro::Task<QJsonValue> createSalleB(std::chrono::milliseconds timeout = ApiClient::kDefaultTimeout) {
    return apiClient().post(kEspaces, QJsonObject{{"nom", "Salle B"}}, timeout);
}
} // namespace

// A write of the same content as one on its way waits for that one's outcome.
// What the user asked meanwhile, and what the waiting write promised its
// caller, must still hold.
class TstTrialWaitingWrite : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

    QList<QByteArray> keysTo(const QString& path, const QByteArray& method) const {
        QList<QByteArray> all;
        for (const FakeRequest& sent : backend->requestsTo(path, method))
            all << sent.header("Idempotency-Key");
        return all;
    }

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
        backend->setCollection(QStringLiteral("/event/menu/promos"),
                               {QJsonObject{{"id", "pm1"}, {"code", "A10"}, {"actif", true}}});
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
    }
    void cleanup() { api.stop(); }

    // Window 1 suspends the promotion, its answer slow; window 2 suspends it
    // too (it waits); then the user reactivates it, answered. The held-back
    // suspension must not land after the reactivation: the backend keeps the
    // user's last choice.
    void aWaitingTapNeverUndoesTheUsersLaterChoice() {
        backend->holdNext(kPromo, "PATCH");
        QCoro::Task<QJsonValue> first = setActif(false);
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> second = setActif(false);
        await(apiClient().get(QStringLiteral("/event/menu/promos"))); // a round trip: the second waits

        const std::exception_ptr later = failureOf(setActif(true));
        QVERIFY2(!later, qPrintable(later ? userMessage(later) : QString()));
        QCOMPARE(backend->item(QStringLiteral("/event/menu/promos"), "pm1").value("actif").toBool(), true);

        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(first)));
        const std::exception_ptr held = failureOf(std::move(second));
        // Told done or not, the last choice the user made was "on".
        QVERIFY2(backend->item(QStringLiteral("/event/menu/promos"), "pm1").value("actif").toBool(),
                 qPrintable(QStringLiteral("%1 PATCH carried out, the waiting tap %2, the promotion left off")
                                .arg(backend->count(kPromo, "PATCH"))
                                .arg(held ? userMessage(held) : QStringLiteral("told done"))));
    }

    // A call's time-out is a deadline for the whole call: a second tap of
    // the same creation, waiting for the first one that hangs, ends at its own
    // deadline, not at the first one's plus a deadline of its own. So it does
    // when the first meets an expired token: its 401 comes late, the token is
    // renewed and the first is replayed with a deadline of its own.
    void aWaitingWriteKeepsItsDeadline_data() {
        QTest::addColumn<bool>("renewed");
        QTest::newRow("la première sans réponse") << false;
        QTest::newRow("la première rejouée après un 401 tardif") << true;
    }
    void aWaitingWriteKeepsItsDeadline() {
        QFETCH(bool, renewed);
        if (renewed) {
            backend->setRequireAuth(true);
            backend->signIn();
            backend->expireAccessTokens();
            backend->delayNext(1000, kEspaces);
            backend->holdNext(kEspaces, "POST");
        } else {
            backend->holdNext(kEspaces, "POST", 2);
        }
        const std::chrono::milliseconds deadline(1500);
        QCoro::Task<QJsonValue> first = createSalleB(deadline);
        QVERIFY(backend->waitForRequests(1));
        QElapsedTimer clock;
        clock.start();
        const std::exception_ptr second = failureOf(createSalleB(deadline));
        const qint64 took = clock.elapsed();
        const std::exception_ptr f1 = failureOf(std::move(first));
        backend->releaseHeld();
        QVERIFY(uncertainWrite(f1));
        QVERIFY2(
            took < deadline.count() + 800,
            qPrintable(QStringLiteral("the second write, given %1 ms, ended after %2 ms: %3; \"Salle B\" "
                                      "on the backend: %4")
                           .arg(deadline.count())
                           .arg(took)
                           .arg(second ? userMessage(second) : QStringLiteral("told done"))
                           .arg(backend->collection(kEspaces).size() - 1)));
    }

    // Three windows make the same creation at once: each is carried out at
    // most once, and each is told as it went.
    void threeAtOnce_data() {
        QTest::addColumn<int>("firstOutcome"); // 0 answered, 1 lost, 2 landed then 500
        QTest::addColumn<int>("kept");         // "Salle B" the backend ends with
        QTest::newRow("la première répondue") << 0 << 3;
        QTest::newRow("la première perdue") << 1 << 2;
        QTest::newRow("la première écrite puis 500") << 2 << 2;
    }
    void threeAtOnce() {
        QFETCH(int, firstOutcome);
        QFETCH(int, kept);
        using Kind = FakeBackend::Fault::Kind;
        if (firstOutcome == 2)
            backend->inject({.kind = Kind::LandThenFail,
                             .response = FakeResponse::error(500, QStringLiteral("Erreur simulée")),
                             .delayMs = 1500,
                             .pathContains = kEspaces,
                             .method = "POST"});
        else
            backend->inject({.kind = firstOutcome == 0 ? Kind::Hold : Kind::HoldThenLose,
                             .pathContains = kEspaces,
                             .method = "POST"});
        QCoro::Task<QJsonValue> first = createSalleB();
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> second = createSalleB();
        QCoro::Task<QJsonValue> third = createSalleB();
        await(apiClient().get(kEspaces));
        QCOMPARE(keysTo(kEspaces, "POST").size(), 1);
        backend->releaseHeld();
        const std::exception_ptr f1 = failureOf(std::move(first));
        const std::exception_ptr f2 = failureOf(std::move(second));
        const std::exception_ptr f3 = failureOf(std::move(third));
        QCOMPARE(bool(f1), firstOutcome != 0);
        QVERIFY(!f1 || uncertainWrite(f1));
        QVERIFY(!f2 || uncertainWrite(f2));
        QVERIFY(!f3 || uncertainWrite(f3));
        QCOMPARE(backend->collection(kEspaces).size(), 1 + kept);
    }

    // The session moves while a write waits: it is never sent, under the
    // old session nor the new one, and says the session moved.
    void theSessionMovesWhileItWaits() {
        backend->holdNext(kEspaces, "POST");
        QCoro::Task<QJsonValue> first = createSalleB();
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> second = createSalleB();
        await(apiClient().get(kEspaces));
        { const session::BoundaryScope boundary(session::Boundary::SignOut); }
        const std::exception_ptr f1 = failureOf(std::move(first));
        const std::exception_ptr f2 = failureOf(std::move(second));
        QVERIFY(f1);
        bool moved = false;
        try {
            std::rethrow_exception(f2);
        } catch (const SessionMovedException&) {
            moved = true;
        } catch (...) {
        }
        QVERIFY(moved);
        backend->releaseHeld();
        QCOMPARE(backend->count(kEspaces, "POST"), 1);
    }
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

    // Window 1 suspends the promotion (carried out, its answer lost later);
    // window 3 reactivates it (slow); window 2 suspends it again after the
    // reactivation was sent, and waits for window 1's. The user's last
    // choice is "off": window 2's tap must land after the reactivation, or
    // not be told done.
    void aTapAfterAnotherContentStillOnItsWayIsTheLastChoice() {
        using Kind = FakeBackend::Fault::Kind;
        backend->inject({.kind = Kind::HoldThenLose, .pathContains = kPromo, .method = "PATCH"});
        backend->inject({.kind = Kind::Delay, .delayMs = 1500, .pathContains = kPromo, .method = "PATCH"});
        QCoro::Task<QJsonValue> first = setActif(false);
        QVERIFY(backend->waitForRequests(1));
        QCoro::Task<QJsonValue> reactivation = setActif(true);
        QVERIFY(backend->waitForRequests(2));
        QCoro::Task<QJsonValue> last = setActif(false);
        await(apiClient().get(kEspaces)); // a round trip: the last tap waits

        backend->releaseHeld();
        QVERIFY(uncertainWrite(failureOf(std::move(first))));
        const std::exception_ptr f3 = failureOf(std::move(last));
        QVERIFY(!failureOf(std::move(reactivation)));
        const bool actif = backend->item(kPromos, "pm1").value("actif").toBool();
        QVERIFY2(!(actif && !f3),
                 qPrintable(QStringLiteral("the last tap told done, the promotion left on; sent: %1")
                                .arg(actifsSent().size())));
    }

    // The suspension's answer is lost (carried out); another device sets the
    // promotion back on; this device reads the promotions (slow). Meanwhile
    // the user's retry is turned away (503, nothing carried out). The read,
    // started after the loss, shows the promotion on: suspended again, it is a
    // new action, carried out. Found: the retry turned away made the read
    // count as one started before the loss; the next suspension is replayed
    // under the first key, told done, and the promotion stays on.
    void aReadAfterTheLossShowsItThoughARetryWasTurnedAway_data() {
        QTest::addColumn<int>("retry"); // 0 none; 1 turned away (503); 2 cancelled before it left
        QTest::newRow("sans nouvel essai") << 0;
        QTest::newRow("un essai refusé (503) pendant la lecture") << 1;
        QTest::newRow("un essai annulé avant l'envoi pendant la lecture") << 2;
    }
    void aReadAfterTheLossShowsItThoughARetryWasTurnedAway() {
        QFETCH(int, retry);
        backend->loseAnswerNext(kPromo);
        QVERIFY(uncertainWrite(failureOf(setActif(false))));
        QCOMPARE(backend->item(kPromos, "pm1").value("actif").toBool(), false);
        // Another device sets it back on.
        backend->setCollection(kPromos, {QJsonObject{{"id", "pm1"}, {"code", "A10"}, {"actif", true}}});

        const int before = backend->requests().size();
        backend->inject({.kind = FakeBackend::Fault::Kind::Delay,
                         .delayMs = 1500,
                         .pathContains = kPromos,
                         .method = "GET"});
        QCoro::Task<QJsonValue> read = apiClient().get(kPromos);
        QVERIFY(backend->waitForRequests(before + 1));
        if (retry == 1) {
            backend->failNext(503, kPromo);
            QVERIFY(failureOf(setActif(false)));
        } else if (retry == 2) {
            const Cancellation closed = Cancellation::create();
            closed.cancel();
            QVERIFY(failureOf(apiClient().patch(kPromo, QJsonObject{{"actif", false}}, closed)));
        }
        await(std::move(read)); // shows it on

        const std::exception_ptr again = failureOf(setActif(false));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        QVERIFY2(!backend->item(kPromos, "pm1").value("actif").toBool(),
                 qPrintable(QStringLiteral("told done, the promotion left on; keys sent: %1")
                                .arg(QString::fromLatin1(keysTo(kPromo, "PATCH").join(' ')))));
    }
};

QTEST_MAIN(TstTrialWaitingWrite)
#include "tst_trial_waiting_write.moc"
