#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kBiere;
using menu_order_case::kProducts;

// A product's deletion tapped twice (or from two windows) while the first is
// on its way: the second waits for it. Whatever another record went through
// meanwhile, nothing can bring the product back: the deletion the user asked
// for was done, and the second tap must not be told it failed.
class TstTrial75vDeleteBetween : public QObject {
    Q_OBJECT

    menu_order_case::ProductFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    bool there(const QString& id) const { return menu_order_case::productThere(*backend, id); }

private slots:
    void init() {
        QVERIFY(f.start({QJsonObject{{"id", "p2"}, {"nom", "Jus"}, {"prix", 500}}}));
        backend->setCollection(QStringLiteral("/event/espaces"), {QJsonObject{{"id", "e1"}}});
        backend->setCollection(QStringLiteral("/event/reservations"), {});
    }
    void cleanup() { f.stop(); }

    // 1. "Supprimer" Bière: carried out, its answer slow (held).
    // 2. Between: nothing / another product's price set, refused (it does
    //    not exist: nothing changed) / another product deleted (answered).
    // 3. "Supprimer" Bière again: it waits for the first.
    // 4. The first's answer (204) comes, or is lost. Bière is gone; the second tap must
    //    not be told it failed.
    void aSecondDeletionIsNotToldItFailed_data() {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("between");
        for (const bool lost : {false, true}) {
            const char* first = lost ? "la première perdue" : "la première répondue";
            QTest::addRow("%s, rien entre", first) << lost << QString();
            QTest::addRow("%s, un produit inconnu modifié entre (refusé)", first)
                << lost << QStringLiteral("refus");
            QTest::addRow("%s, un autre produit supprimé entre", first) << lost << QStringLiteral("autre");
            QTest::addRow("%s, un autre produit modifié, annulé avant de partir", first)
                << lost << QStringLiteral("annulee");
            QTest::addRow("%s, une réservation en file rejouée entre", first)
                << lost << QStringLiteral("file");
        }
    }
    void aSecondDeletionIsNotToldItFailed() {
        QFETCH(bool, lost);
        QFETCH(QString, between);
        MenuApi menu(apiClient());
        menu_order_case::holdAnswer(*backend, kBiere, "DELETE", lost);
        QCoro::Task<QJsonValue> first = menu.deleteProduit(QStringLiteral("p1"));
        QVERIFY(backend->waitForRequests(1));
        QVERIFY(!there(QStringLiteral("p1")));

        if (between == QLatin1String("refus"))
            QVERIFY(failureOf(menu.updateProduit(QStringLiteral("p9"), QJsonObject{{"prix", 700}})));
        else if (between == QLatin1String("annulee")) {
            const Cancellation cancelled = Cancellation::create();
            cancelled.cancel();
            QVERIFY(failureOf(
                apiClient().patch(kProducts + QStringLiteral("/p2"), QJsonObject{{"prix", 700}}, cancelled)));
            QCOMPARE(backend->count(kProducts + QStringLiteral("/p2")), 0);
        } else if (between == QLatin1String("file")) { // the offline queue's replay, on its own
            QVERIFY(!failureOf(menu_order_case::queuedReplay(QStringLiteral("/event/reservations"), "POST",
                                                             QJsonObject{{"notes", "Baptême"}})));
            QCOMPARE(backend->collection(QStringLiteral("/event/reservations")).size(), 1);
        } else if (between == QLatin1String("autre"))
            QVERIFY(!failureOf(menu.deleteProduit(QStringLiteral("p2"))));

        QCoro::Task<QJsonValue> again = menu.deleteProduit(QStringLiteral("p1"));
        await(
            apiClient().get(QStringLiteral("/event/espaces"))); // another record's round trip: the tap waits
        backend->releaseHeld();
        QCOMPARE(bool(failureOf(std::move(first))), lost);
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY(!there(QStringLiteral("p1")));
        QVERIFY2(!last,
                 qPrintable(QStringLiteral("Bière deleted, the second tap told \"%1\" (%2 DELETE of it)")
                                .arg(toldOf(last))
                                .arg(backend->count(kBiere, "DELETE"))));
    }

    // The first deletion cut by a sign-out and back while it was on its way
    // (it landed); the same deletion tapped again in the new session.
    void aDeletionCutBySignOutAndBackTappedAgain() {
        MenuApi menu(apiClient());
        backend->holdNext(kBiere, "DELETE");
        QCoro::Task<QJsonValue> first = menu.deleteProduit(QStringLiteral("p1"));
        QVERIFY(backend->waitForRequests(1));
        menu_order_case::signOutAndBack();
        const std::exception_ptr f1 = failureOf(std::move(first));
        QVERIFY2(f1 && !failedOutright(f1), qPrintable(toldOf(f1)));
        const std::exception_ptr last = failureOf(menu.deleteProduit(QStringLiteral("p1")));
        backend->releaseHeld();
        QVERIFY(!there(QStringLiteral("p1")));
        QVERIFY2(!last,
                 qPrintable(QStringLiteral("Bière deleted, the tap after the sign-in told \"%1\" (%2 DELETE)")
                                .arg(toldOf(last))
                                .arg(backend->count(kBiere, "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75vDeleteBetween)
#include "tst_trial75v_delete_between.moc"
