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

// A product's deletion whose outcome is not known, then its price set, then
// "Supprimer" tapped again: the product must end deleted, the last tap told
// done, and the deletion carried out once.
class TstTrial75yDeletionThenEdit : public QObject {
    Q_OBJECT

    menu_order_case::ProductFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    bool there() const { return menu_order_case::productThere(*backend); }

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // 1. "Supprimer" Bière: landed, its answer lost / a 500 before anything
    //    was done (Bière still there).
    // 2. Bière's price set to 700: refused "introuvable" when gone, answered
    //    when still there.
    // 3. "Supprimer" Bière again.
    void theDeletionTappedAgainEndsDone_data() {
        QTest::addColumn<bool>("landed");
        QTest::newRow("suppression faite, réponse perdue") << true;
        QTest::newRow("500 sans rien faire") << false;
    }
    void theDeletionTappedAgainEndsDone() {
        QFETCH(bool, landed);
        MenuApi menu(apiClient());
        if (landed)
            backend->loseAnswerNext(kBiere);
        else
            backend->failNext(500, kBiere);
        QVERIFY(failureOf(menu.deleteProduit(QStringLiteral("p1"))));
        QCOMPARE(there(), !landed);

        const std::exception_ptr price =
            failureOf(menu.updateProduit(QStringLiteral("p1"), QJsonObject{{"prix", 700}}));
        QCOMPARE(bool(price), landed);

        const std::exception_ptr again = failureOf(menu.deleteProduit(QStringLiteral("p1")));
        QVERIFY(!there());
        QVERIFY2(!again, qPrintable(toldOf(again)));
    }
};

QTEST_MAIN(TstTrial75yDeletionThenEdit)
#include "tst_trial75y_deletion_then_edit.moc"
