#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/menu_order_case.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <vector>

using menu_order_case::kBiere;
using menu_order_case::kProducts;
using testenv::await;
using testenv::failureOf;
using testenv::toldOf;

namespace {
constexpr int kOthers = 300;        // more records than the device keeps track of
constexpr int kProductsOther = 600; // enough for the writes before and between
} // namespace

// A product's deletion tapped twice while the first is on its way: the second
// waits for it and is told its outcome. A device that has written a few
// hundred records in its life (a day of orders, a till's catalogue) forgets
// what it wrote: the second tap must still not be told the deletion failed.
class TstTrial75yManyRecords : public QObject {
    Q_OBJECT

    menu_order_case::ProductFixture f;
    std::unique_ptr<FakeBackend>& backend = f.backend;

    bool there(const QString& id) const { return menu_order_case::productThere(*backend, id); }

private slots:
    void init() {
        QJsonArray others;
        for (int i = 0; i < kProductsOther; ++i)
            others.append(QJsonObject{{"id", QStringLiteral("q%1").arg(i)}, {"nom", "Plat"}, {"prix", 500}});
        QVERIFY(f.start(others));
    }
    void cleanup() { f.stop(); }

    // 0. Other products' prices set before, each answered (a day's edits).
    // 1. "Supprimer" Bière: carried out, its answer slow (held).
    // 2. Between: other products' prices set, each answered (one of them is
    //    the write that makes the device let its older marks go), or one
    //    other product's price set again and again.
    // 3. "Supprimer" Bière again: it waits for the first.
    // 4. The first's answer (204) comes. The second tap must not be told it failed.
    void aSecondDeletionAfterManyRecordsWritten_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("times");
        // First: the device has written nothing else yet in this program.
        QTest::newRow("255 autres produits modifiés avant, un entre") << 255 << 1 << 1;
        QTest::newRow("aucun autre produit modifié entre") << 0 << 0 << 0;
        QTest::newRow("300 autres produits modifiés entre") << 0 << kOthers << 1;
        QTest::newRow("un autre produit modifié 17 fois entre") << 0 << 1 << 17;
    }
    void aSecondDeletionAfterManyRecordsWritten() {
        QFETCH(int, before);
        QFETCH(int, others);
        QFETCH(int, times);
        MenuApi menu(apiClient());
        for (int i = 0; i < before; ++i)
            QVERIFY(!failureOf(menu.updateProduit(QStringLiteral("q%1").arg(i), QJsonObject{{"prix", 600}})));
        backend->holdNext(kBiere, "DELETE");
        QCoro::Task<QJsonValue> first = menu.deleteProduit(QStringLiteral("p1"));
        QVERIFY(backend->waitForRequests(before + 1));
        QVERIFY(!there(QStringLiteral("p1")));

        // The other records' writes of each round go together, so that the
        // held deletion's deadline holds on a busy machine.
        for (int t = 0; t < times; ++t) {
            std::vector<QCoro::Task<QJsonObject>> round;
            for (int i = 0; i < others; ++i)
                round.push_back(menu.updateProduit(QStringLiteral("q%1").arg(before + i),
                                                   QJsonObject{{"prix", 700 + t}}));
            for (QCoro::Task<QJsonObject>& write : round)
                QVERIFY(!failureOf(std::move(write)));
        }

        QCoro::Task<QJsonValue> again = menu.deleteProduit(QStringLiteral("p1"));
        await(apiClient().get(kProducts)); // a round trip: the tap waits
        backend->releaseHeld();
        QVERIFY(!failureOf(std::move(first)));
        const std::exception_ptr last = failureOf(std::move(again));
        QVERIFY(!there(QStringLiteral("p1")));
        QVERIFY2(!last,
                 qPrintable(QStringLiteral("Bière deleted, the second tap told \"%1\" (%2 DELETE of it)")
                                .arg(toldOf(last))
                                .arg(backend->count(kBiere, "DELETE"))));
    }
};

QTEST_MAIN(TstTrial75yManyRecords)
#include "tst_trial75y_many_records.moc"
