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

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
const QString kStatut = FakeMenu::kOrders + u"/o1/statut"_s;
const QString kLivraison = FakeMenu::kOrders + u"/o1/livraison"_s;
const QString kRefresh = u"/auth/refresh"_s;

QCoro::Task<QJsonValue> setStatut() {
    return apiClient().patch(kStatut, QJsonObject{{"statut", "PRETE"}});
}

void signBackIn(FakeBackend& backend) {
    const FakeBackend::Tokens tokens = backend.issueTokens();
    await(session::openSession(QString::fromLatin1(write_faults::kLogin), tokens.access, tokens.refresh));
}
} // namespace

// An order's status set to "PRETE", its answer lost (it landed); another
// device then serves the order ("SERVIE"). Here, the order's delivery is set:
// refused for an expired token (nothing of it carried out), and while the
// token is renewed the program is killed. The delivery never reached the
// backend but an answer that refused it, so "Prête" tapped again after the
// restart is the same action as the lost one, nothing having shown its
// outcome: replayed, told done, the other device's "SERVIE" left as it is.
class TstTry75adRefusedThenKilled : public QObject {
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

    // | while the delivery's token is renewed             | "Prête" tapped again       |
    // | the user signs out (no kill), back in              | replayed, "SERVIE" stays   |
    // | the program is killed, restarted                   | replayed, "SERVIE" stays   |
    void aStatusAfterARefusedDelivery_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("déconnexion pendant le renouvellement") << false;
        QTest::newRow("programme tué pendant le renouvellement") << true;
    }
    void aStatusAfterARefusedDelivery() {
        QFETCH(bool, killed);
        write_faults::begin(f.backend(), u"signout"_s);
        f.backend().loseAnswerNext(kStatut);
        QVERIFY(uncertainWrite(failureOf(setStatut())));
        QCOMPARE(statut(), u"PRETE"_s);

        // Another device serves the order.
        QJsonObject served = f.backend().item(FakeMenu::kOrders, "o1");
        served["statut"] = u"SERVIE"_s;
        f.backend().setCollection(FakeMenu::kOrders, {served});

        f.backend().expireAccessTokens();
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kRefresh, .method = "POST"});
        QCoro::Task<QJsonValue> delivery = apiClient().patch(kLivraison, QJsonObject{{"statut", "EN_COURS"}});
        QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
        QCOMPARE(f.backend().requestsTo(kLivraison, "PATCH").size(), 1);

        // What the device holds if the program stops now.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        const std::exception_ptr refused = failureOf(std::move(delivery));
        QVERIFY(refused && !mayHaveLanded(refused));
        QCOMPARE(f.backend().requestsTo(kLivraison, "PATCH").size(), 1);
        QVERIFY(!f.backend().item(FakeMenu::kOrders, "o1").contains("statutLivraison"));

        signBackIn(f.backend());
        if (killed) {
            platform::setPreferences(std::move(disk));
            f.restartProviders();
        }

        const std::exception_ptr again = failureOf(setStatut());
        const QList<FakeRequest> sent = f.backend().requestsTo(kStatut, "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            !again && sameKey && statut() == u"SERVIE"_s,
            qPrintable(
                u"\"Prête\" tapped again told \"%1\", the order left %2 (under the lost tap's key: %3)"_s.arg(
                    toldOf(again), statut(), sameKey ? u"yes"_s : u"no"_s)));
    }
};

QTEST_MAIN(TstTry75adRefusedThenKilled)
#include "tst_try75ad_refused_then_killed.moc"
