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
#include "support/app_order_case.h"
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

using menu_order_case::kStatut;
using menu_order_case::setPrete;

namespace {
const QString kLivraison = FakeMenu::kOrders + u"/o1/livraison"_s;
const QString kRefresh = u"/auth/refresh"_s;
const QString kProduits = u"/pos/products"_s;
const QString kProduit = u"/pos/products/p1"_s;

} // namespace

// A write whose answer was lost (it landed): an order's status set to
// "PRETE", which another device then serves ("SERVIE"), or a product deleted.
// Then another write of the same record (the order's delivery, the product's
// stock) is refused for an expired token, nothing of it carried out, and
// while the token is renewed the program is killed. That write never reached
// the backend but to be refused, so the first one tapped again after the
// restart is the same action as the lost one, nothing having shown its
// outcome: replayed and told done (the other device's "SERVIE" left as it is;
// the deletion not told the product is not found).
class TstTry75adRefusedThenKilled : public QObject {
    Q_OBJECT

    AppOrderCase order;
    testenv::AppFixture& f = order.f;

    QString statut() { return order.statut(); }

private slots:
    void init() { order.start(); }
    void cleanup() { order.stop(); }

    // | lost first                  | while the later write's token is renewed | tapped again          |
    // | "Prête" (then "SERVIE" elsewhere) | signed out (no kill), back in   | replayed, "SERVIE" stays |
    // | "Prête" (then "SERVIE" elsewhere) | killed, restarted               | replayed, "SERVIE" stays |
    // | a product deleted            | signed out (no kill), back in      | replayed, told done   |
    // | a product deleted            | killed, restarted                  | replayed, told done   |
    void aLostWriteAfterARefusedOne_data() {
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<bool>("killed");
        QTest::newRow("statut, déconnexion pendant le renouvellement") << false << false;
        QTest::newRow("statut, programme tué pendant le renouvellement") << false << true;
        QTest::newRow("suppression, déconnexion pendant le renouvellement") << true << false;
        QTest::newRow("suppression, programme tué pendant le renouvellement") << true << true;
    }
    void aLostWriteAfterARefusedOne() {
        QFETCH(bool, deletion);
        QFETCH(bool, killed);
        f.backend().setCollection(kProduits, {QJsonObject{{"id", "p1"}, {"nom", "Coca"}, {"stock", 3}}});
        const auto first = [deletion]() -> QCoro::Task<QJsonValue> {
            return deletion ? apiClient().del(kProduit) : setPrete();
        };
        const QString firstPath = deletion ? kProduit : kStatut;
        write_faults::begin(f.backend(), u"signout"_s);
        f.backend().loseAnswerNext(firstPath);
        QVERIFY(uncertainWrite(failureOf(first())));
        if (deletion) {
            QVERIFY(f.backend().item(kProduits, "p1").isEmpty());
        } else {
            QCOMPARE(statut(), u"PRETE"_s);
            // Another device serves the order.
            QJsonObject served = f.backend().item(FakeMenu::kOrders, "o1");
            served["statut"] = u"SERVIE"_s;
            f.backend().setCollection(FakeMenu::kOrders, {served});
        }

        // Another write of the same record, refused for its expired token.
        const QString laterPath = deletion ? kProduit : kLivraison;
        f.backend().expireAccessTokens();
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::Hold, .pathContains = kRefresh, .method = "POST"});
        QCoro::Task<QJsonValue> later = apiClient().patch(
            laterPath, deletion ? QJsonObject{{"stock", 7}} : QJsonObject{{"statut", "EN_COURS"}});
        QTRY_COMPARE(f.backend().requestsTo(kRefresh, "POST").size(), 1);
        QCOMPARE(f.backend().requestsTo(laterPath, "PATCH").size(), 1);

        // What the device holds if the program stops now.
        std::unique_ptr<MemoryPreferenceStore> disk = testenv::storeLeftByAKill();
        QCoro::Task<> out = sign_out::signOut();
        QTRY_VERIFY(session::noAccount());
        f.backend().releaseHeld();
        await(std::move(out));
        const std::exception_ptr refused = failureOf(std::move(later));
        QVERIFY(refused && !mayHaveLanded(refused));
        QCOMPARE(f.backend().requestsTo(laterPath, "PATCH").size(), 1);

        write_faults::signIn(f.backend());
        if (killed) {
            platform::setPreferences(std::move(disk));
            f.restartProviders();
        }

        const std::exception_ptr again = failureOf(first());
        const QList<FakeRequest> sent = f.backend().requestsTo(firstPath, deletion ? "DELETE" : "PATCH");
        const bool sameKey = sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key");
        QVERIFY2(
            !again && sameKey && (deletion || statut() == u"SERVIE"_s),
            qPrintable(u"tapped again told \"%1\", the order %2 (under the lost tap's key: %3)"_s.arg(
                toldOf(again), deletion ? u"(none: a product)"_s : statut(), sameKey ? u"yes"_s : u"no"_s)));
    }
};

QTEST_MAIN(TstTry75adRefusedThenKilled)
#include "tst_try75ad_refused_then_killed.moc"
