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
#include "support/fake_menu.h"
#include "support/write_faults.h"

#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kStatut = FakeMenu::kOrders + u"/o1/statut"_s;
const QString kPayer = FakeMenu::kOrders + u"/o1/payer"_s;
const QString kRefresh = u"/auth/refresh"_s;
const QString kReservations = u"/event/reservations"_s;

QCoro::Task<QJsonValue> setPrete() {
    return apiClient().patch(kStatut, QJsonObject{{"statut", "PRETE"}});
}
} // namespace

// An order's status set to "PRETE", its answer lost (it landed). Then the
// order is paid ("PAYEE"): the payment is carried out, the connection closes
// before its answer, and the network layer sends it again on its own; the
// token expired in between, so that copy is answered 401, and the program is
// killed while the token is renewed. The payment landed: after the restart,
// "PRETE" tapped again is the user's later choice, carried out.
class TstTry75aeResendTurnedAway : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeMenu> menu;

    QString statut() const { return f.backend().item(FakeMenu::kOrders, "o1").value("statut").toString(); }

private slots:
    void init() {
        f.start();
        menu = std::make_unique<FakeMenu>(f.backend());
        f.backend().setCollection(FakeMenu::kOrders,
                                  {QJsonObject{{"id", "o1"}, {"espaceId", "e1"}, {"statut", "EN_ATTENTE"}}});
    }
    void cleanup() {
        menu.reset();
        f.stop();
    }

    // | the payment                                          | "PRETE" tapped again after the restart |
    // | answer lost, killed                                  | carried out (new key): "PRETE"         |
    // | closed unanswered, its own resend 401, killed        | carried out (new key): "PRETE"         |
    // | the same, signed out and back in                     | carried out (new key): "PRETE"         |
    void paymentLandedThenKilled_data() {
        QTest::addColumn<bool>("resendTurnedAway");
        QTest::addColumn<bool>("killed");
        QTest::newRow("paiement perdu") << false << true;
        QTest::newRow("paiement renvoyé par Qt, refusé 401, tué") << true << true;
        QTest::newRow("paiement renvoyé par Qt, refusé 401, déconnecté puis reconnecté") << true << false;
    }
    void paymentLandedThenKilled() {
        QFETCH(bool, resendTurnedAway);
        QFETCH(bool, killed);
        write_faults::begin(f.backend(), u"signout"_s);
        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setPrete())));
        QCOMPARE(statut(), u"PRETE"_s);

        std::unique_ptr<MemoryPreferenceStore> disk;
        std::optional<QCoro::Task<QJsonValue>> paying;
        if (resendTurnedAway) {
            // The first copy lands and its connection closes; the token
            // expires before the network layer's own copy arrives.
            auto* once = new QObject(&f.backend());
            connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
                if (r.method == "PATCH" && r.path.contains(kPayer)) {
                    f.backend().expireAccessTokens();
                    once->deleteLater();
                }
            });
            f.backend().closeUnansweredNext(kPayer);
            // That copy's 401 says nothing of the first: an answer lost, told
            // uncertain, with no renewal for it.
            QVERIFY(uncertainWrite(failureOf(apiClient().patch(kPayer, QJsonObject{}))));
            QCOMPARE(f.backend().requestsTo(kPayer, "PATCH").size(), 2);
            QCOMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 0);
            disk = testenv::storeLeftByAKill();
        } else {
            f.backend().loseAnswerNext(kPayer);
            QVERIFY(uncertainWrite(failureOf(apiClient().patch(kPayer, QJsonObject{}))));
            disk = testenv::storeLeftByAKill();
        }
        QCOMPARE(statut(), u"PAYEE"_s);

        // The killed program's own run ends here; the device starts again.
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        // What the payment, carried out, was told (the killed program never tells it).
        const QString paid = paying ? toldOf(failureOf(std::move(*paying))) : u"uncertain"_s;
        write_faults::signIn(f.backend());
        if (killed) {
            platform::setPreferences(std::move(disk));
            f.restartProviders();
        }

        const std::exception_ptr again = failureOf(setPrete());
        const QList<FakeRequest> sent = f.backend().requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            !again && !sameKey && statut() == u"PRETE"_s,
            qPrintable(u"\"Prête\" tapped again told \"%1\", the order %2 (under the lost tap's key: %3); "
                       u"the payment, carried out, was told \"%4\""_s.arg(
                           toldOf(again), statut(), sameKey ? u"yes"_s : u"no"_s, paid)));
    }

    // A reservation created: carried out, its connection closed before the
    // answer, and sent again by the network layer; that copy is turned away
    // before the backend looks at its key: 401 (the token expired in between;
    // the user signs out while the token is renewed, or the renewal is
    // refused, then signs back in), or 503 (the service restarting behind its
    // gateway after it carried the first copy out). The reservation made
    // again is the same action, whose first copy landed: replayed under its
    // key, one reservation held, never told it failed.
    //
    // | the network layer's own copy           | made again           |
    // | 401, then signed out and back in      | one reservation held |
    // | 401, renewal refused                   | one reservation held |
    // | 503                                    | one reservation held |
    void creationResentThenTurnedAway_data() {
        QTest::addColumn<QString>("resend");
        QTest::newRow("401, déconnexion puis reconnexion") << u"signout"_s;
        QTest::newRow("401, renouvellement refusé") << u"refused"_s;
        QTest::newRow("503, service indisponible") << u"503"_s;
    }
    void creationResentThenTurnedAway() {
        QFETCH(QString, resend);
        f.backend().setCollection(kReservations, {});
        write_faults::begin(f.backend(), u"signout"_s);
        const QJsonObject body{{"nomEvenement", "Mariage"}, {"espaceId", "esp-1"}, {"montantTotal", 150000}};
        f.backend().closeUnansweredNext(kReservations);
        if (resend == u"503"_s) {
            f.backend().failNext(503, kReservations);
        } else {
            auto* once = new QObject(&f.backend());
            connect(&f.backend(), &FakeBackend::requestReceived, once,
                    [this, once, resend](const FakeRequest& r) {
                        if (r.method == "POST" && r.path.contains(kReservations)) {
                            f.backend().expireAccessTokens();
                            if (resend == u"refused"_s)
                                f.backend().revokeRefreshTokens();
                            once->deleteLater();
                        }
                    });
        }
        QString first;
        if (resend == u"signout"_s) {
            // Told uncertain at once (that copy's 401 says nothing of the
            // first), then the user signs out and back in.
            first = toldOf(failureOf(apiClient().post(kReservations, body)));
            await(sign_out::signOut());
        } else {
            first = toldOf(failureOf(apiClient().post(kReservations, body)));
        }
        QCOMPARE(f.backend().requestsTo(kReservations, "POST").size(), 2);
        QCOMPARE(f.backend().collection(kReservations).size(), 1);

        if (resend != u"503"_s) {
            write_faults::signIn(f.backend());
        }
        const QString again = toldOf(failureOf(apiClient().post(kReservations, body)));
        const qsizetype held = f.backend().collection(kReservations).size();
        QVERIFY2(held == 1, qPrintable(u"first told \"%1\", made again told \"%2\": %3 reservations held"_s
                                           .arg(first, again)
                                           .arg(held)));
    }
};

QTEST_MAIN(TstTry75aeResendTurnedAway)
#include "tst_try75ae_resend_turned_away.moc"
