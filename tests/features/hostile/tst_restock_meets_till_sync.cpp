#include "core/api/token_storage.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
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
#include "ui/kit/form_widgets.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace catalogue_driver;

namespace {

const QString kLedger = u"/event/finance/transactions"_s;
const QString kP1 = u"/event/pos/produits/p1"_s;

} // namespace

// The bar's stock written by two hands of the same device: a restock from
// the catalogue and the till's sync writing a sale's stock change. The
// backend takes a product's stock only as a full value, so each computes its
// value from a read; one device can keep its two hands from writing over
// each other. Whatever the order the answers come in, the stock ends at
// 30 - 2 + 24. A stock counted by hand and typed into the product's form
// is a full value the user chose: a hand between its read and its write
// adds its change onto it.
class TstRestockMeetsTillSync : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int stockOnBackend() const { return f.backend().item(kProduits, u"p1"_s).value(u"stock"_s).toInt(-1); }
    QCoro::Task<int> sync() { return providers().read(posSyncServiceProvider)->synchroniser(); }

    // "Modifier" on the first tile, `typed` as the stock, saved; waits for its write.
    bool typeStock(PosCatalogueScreen* screen, const QString& typed) {
        trigger(menuOf(screen, 0), u"Modifier"_s);
        auto* sheet = testenv::overlayOf<_ProduitForm>(f.nav());
        if (!sheet)
            return false;
        sheet->_stockCtrl->selectAll();
        QTest::keyClicks(sheet->_stockCtrl, typed);
        QTest::mouseClick(sheet->findChild<BusyButton*>(u"valider"_s), Qt::LeftButton);
        return testenv::waitFor([this] { return f.backend().count(kP1, "PATCH") >= 1; }) &&
               f.backend().requestsTo(kP1, "PATCH").first().jsonObject() ==
                   QJsonObject{{u"stock"_s, typed.toInt()}};
    }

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

    // Found: the form's stock write takes no turn with the product's other
    // stock writers and leaves no mark of its end, so a writer whose read
    // began before it does not read again: the 100 typed and saved is
    // overwritten by 28 (the sale taken off 30) or 54 (24 added onto 30),
    // with no word to the user. The change should go onto the stock typed:
    // 98 after the sale, 124 after the restock.
    void typedStockKept_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("expected");
        QTest::newRow("synchro d'une vente") << u"synchro"_s << 100 - 2;
        QTest::newRow("réappro de 24") << u"reappro"_s << 100 + 24;
    }
    void typedStockKept() {
        QFETCH(QString, other);
        QFETCH(int, expected);
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        std::optional<QCoro::Task<int>> run;
        // The other hand's read leaves before the stock is typed, its answer on its way back.
        f.backend().holdNext(kProduits, "GET");
        if (other == u"synchro"_s) {
            pos_models::ajouterVente(kBar.id, deuxBieres());
            run = sync();
        } else {
            SheetScaffold* dialog = openReappro(f, screen);
            QVERIFY(dialog);
            ajouter(dialog, u"24"_s);
        }
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        QVERIFY(typeStock(screen, u"100"_s));
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(stockOnBackend(), 100);
        f.backend().releaseHeld();
        if (run)
            QCOMPARE(testenv::await(std::move(*run)), 1);
        else
            QVERIFY(testenv::waitFor([this] { return f.backend().count(kP1, "PATCH") == 2; }));
        QVERIFY(testenv::roundTrip(f.backend()));
        QStringList sent;
        for (const FakeRequest& r : f.backend().requestsTo(kP1, "PATCH"))
            sent << QString::fromUtf8(r.body);
        QVERIFY2(
            stockOnBackend() == expected,
            qPrintable(
                u"stock %1 ; écritures dans l'ordre : %2"_s.arg(stockOnBackend()).arg(sent.join(u", "_s))));
    }

    // The sync's stock write is on its way when the session ends (signed
    // out, or another account); back in the same account, a restock of the
    // product goes through: the turn the write held is free again, and the
    // sale's change, sent again under its key, is counted once.
    void turnFreedAfterSessionEnds_data() {
        QTest::addColumn<QString>("back");
        QTest::newRow("même compte") << u"awa"_s;
        QTest::newRow("autre compte puis retour") << u"carol"_s;
    }
    void turnFreedAfterSessionEnds() {
        QFETCH(QString, back);
        pos_models::ajouterVente(kBar.id, deuxBieres());
        f.backend().holdNext(kP1, "PATCH");
        std::optional<QCoro::Task<int>> run = sync();
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        f.nav()->replaceAll(new QWidget);
        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        providers().resetSession();
        if (back != u"awa"_s) {
            const FakeBackend::Tokens other = f.backend().issueTokens(back);
            testenv::await(session::openSession(back + u"@tavik.ci"_s, other.access, other.refresh));
            f.nav()->replaceAll(new QWidget);
            testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
            providers().resetSession();
        }
        f.backend().releaseHeld();
        (void)testenv::await(std::move(*run));
        const FakeBackend::Tokens tokens = f.backend().issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        QCOMPARE(stockOnBackend(), 28);
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        ajouter(dialog, u"24"_s);
        QVERIFY2(testenv::waitFor([this] { return f.backend().count(kP1, "PATCH") == 2; }),
                 "the restock never wrote");
        QVERIFY(testenv::roundTrip(f.backend()));
        testenv::await(sync());
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(stockOnBackend(), 30 - 2 + 24);
    }
};

QTEST_MAIN(TstRestockMeetsTillSync)
#include "tst_restock_meets_till_sync.moc"
