#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::failureOf;
using testenv::toldOf;

using menu_order_case::kBiere;

// A product's price set, its answer slow; the product then deleted, that
// answer lost. The price's answer comes last, but the backend carried the
// price out before the deletion: the product is gone. "Supprimer" tapped
// again is the same deletion, and must not be told it failed.
class TstTrial75yEarlierAnswerLate : public QObject {
    Q_OBJECT

    menu_order_case::ProductFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    bool there() const { return menu_order_case::productThere(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // 1. Bière's price set to 700: carried out, its answer held.
    // 2. "Supprimer" Bière: carried out, its answer lost (or a 500 after it).
    // 3. The price's answer comes (200).
    // 4. "Supprimer" Bière again.
    void aDeletionTappedAgainAfterAnEarlierWritesLateAnswer_data() {
        QTest::addColumn<bool>("serverError");
        QTest::newRow("suppression perdue") << false;
        QTest::newRow("suppression faite, puis 500") << true;
    }
    void aDeletionTappedAgainAfterAnEarlierWritesLateAnswer() {
        QFETCH(bool, serverError);
        MenuApi menu(apiClient());
        backend->holdNext(kBiere, "PATCH");
        QCoro::Task<QJsonObject> price = menu.updateProduit(QStringLiteral("p1"), QJsonObject{{"prix", 700}});
        QVERIFY(backend->waitForRequests(1));

        if (serverError)
            backend->landThenFailNext(500, kBiere);
        else
            backend->loseAnswerNext(kBiere);
        QVERIFY(failureOf(menu.deleteProduit(QStringLiteral("p1"))));
        QVERIFY(!there());

        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(price)));

        deletedTappedAgain();
    }

    // 1. Bière's price set to 700: carried out, its answer lost.
    // 2. "Supprimer" Bière: carried out, its answer lost.
    // 3. The price's 700 saved again: the backend gives the first answer
    //    back (its key), and changes nothing.
    // 4. "Supprimer" Bière again.
    void aDeletionTappedAgainAfterAnEarlierWriteReplayed() {
        MenuApi menu(apiClient());
        backend->loseAnswerNext(kBiere, 1);
        QVERIFY(failureOf(menu.updateProduit(QStringLiteral("p1"), QJsonObject{{"prix", 700}})));
        backend->loseAnswerNext(kBiere);
        QVERIFY(failureOf(menu.deleteProduit(QStringLiteral("p1"))));
        QVERIFY(!there());
        // The deletion may have landed: the price saved again is a new action,
        // carried out and refused for a product that is gone, which is true.
        (void)failureOf(menu.updateProduit(QStringLiteral("p1"), QJsonObject{{"prix", 700}}));
        QCOMPARE(backend->count(kBiere, "PATCH"), 2);
        deletedTappedAgain();
    }

private:
    void deletedTappedAgain() {
        MenuApi menu(apiClient());
        const std::exception_ptr again = failureOf(menu.deleteProduit(QStringLiteral("p1")));
        QVERIFY(!there());
        QVERIFY2(!again,
                 qPrintable(QStringLiteral("Bière deleted, \"Supprimer\" tapped again told \"%1\" (%2 "
                                           "DELETE of it)")
                                .arg(toldOf(again))
                                .arg(backend->count(kBiere, "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75yEarlierAnswerLate)
#include "tst_trial75y_earlier_answer_late.moc"
