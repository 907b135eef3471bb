#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/round_trip.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {

const QString kLedger = u"/event/finance/transactions"_s;

} // namespace

// The bar's stock written by two hands of the same device: a restock from
// the catalogue and the till's sync writing a sale's stock change. The
// backend takes a product's stock only as a full value, so each computes its
// value from a read; one device can keep its two hands from writing over
// each other. Whatever the order the answers come in, the stock ends at
// 30 - 2 + 24.
class TstRestockMeetsTillSync : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int stockOnBackend() const { return f.backend().item(kProduits, u"p1"_s).value(u"stock"_s).toInt(-1); }
    QCoro::Task<int> sync() { return providers().read(posSyncServiceProvider)->synchroniser(); }

private slots:
    void init() {
        f.start();
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        f.backend().setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 30)});
        f.backend().setCollection(kLedger, {});
    }
    void cleanup() { f.stop(); }

    // Found: each hand writes the value computed from its own read. When the
    // restock's read answers late (held), the sale's change written meanwhile
    // is overwritten: 54 on the backend, the two beers sold never taken off.
    // When the sync's read answers late, the restock is overwritten: 28, the
    // 24 restocked never counted, while the screen said "stock 54".
    void bothChangesCount_data() {
        QTest::addColumn<QString>("late");
        QTest::newRow("lecture du réappro retardée") << u"reappro"_s;
        QTest::newRow("lecture de la synchro retardée") << u"synchro"_s;
    }
    void bothChangesCount() {
        QFETCH(QString, late);
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        pos_models::ajouterVente(kBar.id, deuxBieres());
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        if (late == u"reappro"_s) {
            f.backend().holdNext(kProduits, "GET");
            ajouter(dialog, u"24"_s);
            QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
            QCOMPARE(testenv::await(sync()), 1);
            QCOMPARE(stockOnBackend(), 28);
            f.backend().releaseHeld();
            QVERIFY(testenv::waitFor(
                [this] { return f.backend().count(u"/event/pos/produits/p1"_s, "PATCH") == 2; }));
            QVERIFY(testenv::roundTrip(f.backend()));
        } else {
            f.backend().holdNext(kProduits, "GET");
            std::optional<QCoro::Task<int>> run = sync();
            QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
            ajouter(dialog, u"24"_s);
            // The restock goes through while the sync's read is on its way back.
            (void)testenv::waitFor(
                [this] { return f.backend().count(u"/event/pos/produits/p1"_s, "PATCH") == 1; });
            QVERIFY(testenv::roundTrip(f.backend()));
            f.backend().releaseHeld();
            QCOMPARE(testenv::await(std::move(*run)), 1);
            QVERIFY(testenv::roundTrip(f.backend()));
        }
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QStringList sent;
        for (const FakeRequest& r : f.backend().requestsTo(u"/event/pos/produits/p1"_s, "PATCH"))
            sent << QString::fromUtf8(r.body);
        QVERIFY2(
            stockOnBackend() == 30 - 2 + 24,
            qPrintable(
                u"stock %1 ; écritures dans l'ordre : %2"_s.arg(stockOnBackend()).arg(sent.join(u", "_s))));
    }

    // The sale's stock write fails in a way that may have landed, the bar
    // restocks, then the next run sends the sale's change again under its key:
    // counted once either way.
    void saleStockUnsureThenRestockCountsOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("réponse perdue") << u"perdue"_s;
        QTest::newRow("500 après écriture") << u"500apres"_s;
        QTest::newRow("500 sans écriture") << u"500avant"_s;
        QTest::newRow("connexion coupée avant") << u"coupee"_s;
    }
    void saleStockUnsureThenRestockCountsOnce() {
        QFETCH(QString, fault);
        const QString p1 = u"/event/pos/produits/p1"_s;
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        pos_models::ajouterVente(kBar.id, deuxBieres());
        if (fault == u"perdue"_s)
            f.backend().loseAnswerNext(p1);
        else if (fault == u"500apres"_s)
            f.backend().landThenFailNext(500, p1);
        else if (fault == u"500avant"_s)
            f.backend().failNext(500, p1);
        else
            f.backend().dropNext(p1);
        testenv::await(sync());
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        ajouter(dialog, u"24"_s);
        QVERIFY(testenv::waitFor([&] { return f.backend().count(p1, "PATCH") == 2; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        testenv::await(sync());
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(stockOnBackend(), 30 - 2 + 24);
    }
};

QTEST_MAIN(TstRestockMeetsTillSync)
#include "tst_restock_meets_till_sync.moc"
