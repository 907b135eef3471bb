#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/catalogue_driver.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/round_trip.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using till_case::kLedger;
using till_products::stocksOf;
const QString kSoda = u"/event/pos/produits/s1"_s;

} // namespace

// A till's sales written onto the backend's stock, where the backend answers a
// write late or not at all, and what it holds changes between the tries.
class TstDeviceSalesAfterImport : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    void sodaOnBackend(int stock) { till_products::sodaOnBackend(f.backend(), *f.env.preferences, stock); }

    bool deviceBeerSold() { return till_case::deviceBeerSold(f.backend()); }

private slots:
    void init() { till_case::start(f); }
    void cleanup() { f.stop(); }

    // The device's "Bière" is sold before the till's first import, the import
    // is refused and the user drops it ("Abandonner"): nothing of the device's
    // products ever reaches the backend. Later a "Bière" is created there (by
    // another device) with the stock counted then. The sale's units never were
    // in that count: its stock must stay as created.
    void droppedImportLeavesNewProductAlone_data() {
        QTest::addColumn<bool>("syncedBeforeDrop");
        QTest::addColumn<int>("created");
        QTest::newRow("abandon après une synchro, 20 créées") << true << 20;
        QTest::newRow("abandon avant toute synchro, 20 créées") << false << 20;
        QTest::newRow("abandon après une synchro, 2 créées") << true << 2;
        QTest::newRow("abandon avant toute synchro, 0 créée") << false << 0;
    }
    void droppedImportLeavesNewProductAlone() {
        QFETCH(bool, syncedBeforeDrop);
        QFETCH(int, created);
        FakeBackend& backend = f.backend();
        till_products::refuseImport(backend);
        QVERIFY(deviceBeerSold());
        if (syncedBeforeDrop)
            till_case::syncRuns();
        else
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        pos_models::abandonnerImportRefuse(pos_models::kCaisseDefautId);
        till_products::addDrink(backend, u"Bière"_s, created, 1200);
        till_case::syncRuns();

        QCOMPARE(backend.collection(kLedger).size(), 1);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{created});
    }

    // The same refused import kept (not dropped): while it is refused, the
    // sale's change waits, whatever product of that name another device
    // creates meanwhile; that product's stock is its own count. The same where
    // the refusal was stored with the list of what it carried.
    void keptRefusedImportLeavesOtherDevicesProductAlone_data() {
        QTest::addColumn<bool>("listStored");
        QTest::newRow("refus seul") << false;
        QTest::newRow("refus gardé avec la liste de l'import") << true;
    }
    void keptRefusedImportLeavesOtherDevicesProductAlone() {
        QFETCH(bool, listStored);
        FakeBackend& backend = f.backend();
        till_products::refuseImport(backend);
        QVERIFY(deviceBeerSold());
        if (listStored) {
            // The refusal comes with a read, before the sale's change is tried.
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
            f.env.preferences->setString(u"pos_import_ids_default"_s,
                                         u"[{\"id\":\"p3\",\"nom\":\"Bière\",\"categorie\":\"boisson\"}]"_s);
        }
        till_case::syncRuns();
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        till_products::addDrink(backend, u"Bière"_s, 20, 1200);
        till_case::syncRuns();
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{20});
        QVERIFY(pos_models::importRefuse(pos_models::kCaisseDefautId).has_value());
        QCOMPARE(PosSyncService::stockNonEcrit(pos_models::kCaisseDefautId).enAttente,
                 QStringList{u"Bière"_s});
    }

    // The sale's first write is answered 500 before the backend carried it out
    // (it may have landed, as far as the till knows); another device then sets
    // the stock; the next try, under the same key, is the one carried out, and
    // its answer shows the value it sent (not the earlier try's, which would differ).
    // The cancellation gives back what that try took off: the stock comes back to
    // what the other device left.
    void cancelAfterFailedTryGivesBackWhatLanded_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("sold");
        QTest::addColumn<int>("between");
        QTest::addColumn<QString>("fault");
        for (const QString& fault : {u"500"_s, u"502"_s, u"coupure"_s}) {
            const QByteArray f = fault.toUtf8();
            QTest::addRow("%s : 10, 5 vendus, 2 entre les essais", f.constData()) << 10 << 5 << 2 << fault;
            QTest::addRow("%s : 10, 3 vendus, 0 entre les essais", f.constData()) << 10 << 3 << 0 << fault;
            QTest::addRow("%s : 10, 5 vendus, 8 entre les essais", f.constData()) << 10 << 5 << 8 << fault;
            QTest::addRow("%s : 10, 5 vendus, 30 entre les essais", f.constData()) << 10 << 5 << 30 << fault;
        }
    }
    void cancelAfterFailedTryGivesBackWhatLanded() {
        QFETCH(int, before);
        QFETCH(int, sold);
        QFETCH(int, between);
        QFETCH(QString, fault);
        FakeBackend& backend = f.backend();
        sodaOnBackend(before);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, before, std::nullopt};
        const Vente vente = pos_fixtures::venteDe({{soda, sold}}, pos_models::kCaisseDefautId);
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        if (fault == u"coupure"_s)
            backend.dropNext(kSoda);
        else
            backend.failNext(fault.toInt(), kSoda);
        till_case::syncRuns(1);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), before);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 1);
        // Another device's count.
        sodaOnBackend(between);
        till_case::syncRuns();
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(),
                 std::max(between - sold, 0));
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);

        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        till_case::syncRuns();
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), between);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
    }

    // The bar's "Bière" was sold from the device's product ("d1") before the
    // bar's import, which carried it; the read after the import found two
    // "Bière" (another device's among them), so the device product is not known
    // yet as either. The other one is deleted. The sync's read, held on its way,
    // is the first to find one "Bière": the sale's change lands on p1. Meanwhile
    // a restock of 24 from the catalogue goes through. Both count: 30 - 2 + 24,
    // as they do for a sale that named p1 itself.
    void restockMeetsSaleOfImportedDeviceProduct_data() {
        QTest::addColumn<QString>("named");
        QTest::newRow("vente de p1 (témoin)") << u"p1"_s;
        QTest::newRow("vente du produit de l'appareil, reconnu par la lecture de la synchro") << u"d1"_s;
    }
    void restockMeetsSaleOfImportedDeviceProduct() {
        using namespace catalogue_driver;
        QFETCH(QString, named);
        FakeBackend& backend = f.backend();
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        // What the bar's import carried, as the import keeps it once answered.
        f.env.preferences->setString(u"pos_import_ids_bar"_s,
                                     u"[{\"id\":\"d1\",\"nom\":\"Bière\",\"categorie\":\"boisson\"}]"_s);
        backend.setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 30), produit(u"p9"_s, u"Bière"_s, 5)});
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 2);
        QVERIFY(!pos_models::produitImporte(kBar.id, u"d1"_s)->produitId);
        pos_models::ajouterVente(
            kBar.id,
            pos_fixtures::venteDe({{Produit{named, u"Bière"_s, CategorieProduit::boisson, 1500, 30, {}}, 2}},
                                  kBar.id));
        // Another device deletes its "Bière".
        backend.setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 30)});
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        backend.holdNext(kProduits, "GET");
        std::optional<QCoro::Task<int>> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        ajouter(dialog, u"24"_s);
        // The restock goes through while the sync's read is on its way back.
        (void)testenv::waitFor([&] { return backend.count(u"/event/pos/produits/p1"_s, "PATCH") == 1; });
        QVERIFY(testenv::roundTrip(backend));
        backend.releaseHeld();
        QCOMPARE(testenv::await(std::move(*run)), 1);
        QVERIFY(testenv::roundTrip(backend));

        QStringList sent;
        for (const FakeRequest& r : backend.requestsTo(u"/event/pos/produits/p1"_s, "PATCH"))
            sent << QString::fromUtf8(r.body);
        const int stock = backend.item(kProduits, u"p1"_s).value(u"stock"_s).toInt();
        QVERIFY2(stock == 30 - 2 + 24,
                 qPrintable(u"stock %1 ; écritures dans l'ordre : %2"_s.arg(stock).arg(sent.join(u", "_s))));
    }

    // The sale's write (5 sold, 3 left on the backend) is on its way when the
    // sale is cancelled: held and answered after, or its answer lost and the
    // next run sending it again under its key. The cancellation gives back
    // the 3 that came off, once.
    void cancelWhileSaleWriteInFlight_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("réponse retenue") << u"tenue"_s;
        QTest::newRow("réponse perdue") << u"perdue"_s;
        QTest::newRow("fermée sans réponse") << u"fermee"_s;
        QTest::newRow("500 après coup") << u"500"_s;
    }
    void cancelWhileSaleWriteInFlight() {
        QFETCH(QString, fault);
        FakeBackend& backend = f.backend();
        sodaOnBackend(3);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 10, std::nullopt};
        const Vente vente = pos_fixtures::venteDe({{soda, 5}}, pos_models::kCaisseDefautId);
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        if (fault == u"tenue"_s)
            backend.holdNext(kSoda, "PATCH");
        else if (fault == u"perdue"_s)
            backend.loseAnswerNext(kSoda);
        else if (fault == u"fermee"_s)
            backend.closeUnansweredNext(kSoda);
        else
            backend.landThenFailNext(500, kSoda);
        std::optional<QCoro::Task<int>> run = providers().read(posSyncServiceProvider)->synchroniser();
        if (fault == u"tenue"_s)
            QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        backend.releaseHeld();
        try {
            testenv::await(std::move(*run));
        } catch (const std::exception&) {
        }
        till_case::syncRuns(3);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), 3);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
    }

    // A device product sold before the import; the import's answer is lost and
    // the program starts again before the next run: the import is taken once,
    // the sale's units come off the imported product once.
    void saleOfDeviceProductAcrossRestart_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("réponse de l'import perdue") << u"perdue"_s;
        QTest::newRow("import fermé sans réponse") << u"fermee"_s;
        QTest::newRow("import 500 après coup") << u"500"_s;
    }
    void saleOfDeviceProductAcrossRestart() {
        QFETCH(QString, fault);
        FakeBackend& backend = f.backend();
        QVERIFY(deviceBeerSold());
        if (fault == u"perdue"_s)
            backend.loseAnswerNext(till_products::kBulk);
        else if (fault == u"fermee"_s)
            backend.closeUnansweredNext(till_products::kBulk);
        else
            backend.landThenFailNext(500, till_products::kBulk);
        till_case::syncRuns(1);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        f.restartProviders();
        till_case::syncRuns(3);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        QCOMPARE(stocksOf(backend, u"Bière"_s), QList<int>{47});
        QCOMPARE(backend.collection(kLedger).size(), 1);
        QCOMPARE(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId), QString());
    }

    // A sale stored by an earlier version, its write on its way when it
    // stopped: 5 sold, 3 read, 0 sent, the answer lost (the backend holds 0:
    // it landed). That write took 3 off; the cancellation gives back 3, with
    // or without the change's own key on that try.
    void storedSaleInFlightGivesBackWhatCameOff_data() {
        QTest::addColumn<bool>("cle");
        QTest::newRow("essai sans clé") << false;
        QTest::newRow("essai avec clé") << true;
    }
    void storedSaleInFlightGivesBackWhatCameOff() {
        QFETCH(bool, cle);
        FakeBackend& backend = f.backend();
        sodaOnBackend(0);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 10, std::nullopt};
        Vente vente = pos_fixtures::venteDe({{soda, 5}}, pos_models::kCaisseDefautId);
        StockMaj& m = (*vente.stock)[0];
        m.ecrit = 0;
        m.lu = 3;
        m.cle = cle;
        vente.synced = true;
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        till_case::syncRuns();
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), 0);
        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        till_case::syncRuns();
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), 3);
    }

    // The sync's write of two beers sold holds the product's turn (its answer
    // held) when a restock of 24 is asked and waits for that turn; then the
    // session moves ("Voir comme" of Carol, or a sign-out). No write goes
    // under Carol's token or outside Awa's session; the sale is counted once.
    void restockWaitingForTurnWhenSessionMoves_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("« Voir comme »") << u"vue"_s;
        QTest::newRow("déconnexion") << u"sortie"_s;
    }
    void restockWaitingForTurnWhenSessionMoves() {
        using namespace catalogue_driver;
        QFETCH(QString, move);
        FakeBackend& backend = f.backend();
        f.env.preferences->setBool(u"pos_migrated_bar"_s, true);
        backend.setCollection(kProduits, {produit(u"p1"_s, u"Bière"_s, 30)});
        auto* screen = open(f);
        QTRY_COMPARE(screen->list()->count(), 1);
        pos_models::ajouterVente(kBar.id, deuxBieres());
        SheetScaffold* dialog = openReappro(f, screen);
        QVERIFY(dialog);
        backend.holdNext(u"/event/pos/produits/p1"_s, "PATCH");
        std::optional<QCoro::Task<int>> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        const int reads = backend.count(kProduits, "GET");
        ajouter(dialog, u"24"_s);
        // The restock has read and waits for the turn.
        QVERIFY(testenv::waitFor([&] { return backend.count(kProduits, "GET") > reads; }));
        QVERIFY(testenv::roundTrip(backend));
        const FakeBackend::Tokens carol = backend.issueTokens(u"carol"_s);
        if (move == u"vue"_s)
            testenv::await(ImpersonationNotifier::instance().start(carol.access, u"Carol"_s));
        else
            testenv::await(sign_out::signOut());
        backend.releaseHeld();
        try {
            testenv::await(std::move(*run));
        } catch (const std::exception&) {
        }
        // The restock reaches its turn under the session that moved, and gives up.
        QVERIFY(testenv::waitFor([] { return !PosCatalogueScreen::_reapproEnCours(u"p1"_s); }));
        QVERIFY(testenv::roundTrip(backend));
        QStringList sent;
        for (const FakeRequest& r : backend.requestsTo(u"/event/pos/produits/p1"_s, "PATCH")) {
            sent << QString::fromUtf8(r.body);
            QCOMPARE(backend.subjectOf(r.bearer()), u"awa"_s);
        }
        QCOMPARE(sent, QStringList{u"{\"stock\":28}"_s});
        QCOMPARE(backend.item(kProduits, u"p1"_s).value(u"stock"_s).toInt(), 28);
    }
};

QTEST_MAIN(TstDeviceSalesAfterImport)
#include "tst_device_sales_after_import.moc"
