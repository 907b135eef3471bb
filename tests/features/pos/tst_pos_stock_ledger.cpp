#include "features/pos/backoffice/historique_data.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_driver.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/connectivity.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_pos.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/form_widgets.h"
#include "ui/list/list_view.h"
#include "ui/theme/theme_mode_notifier.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kCaisse = u"c1"_s;

QJsonObject produit(const QString& id, const QString& nom, std::optional<int> stock) {
    QJsonObject o{{u"id"_s, id},
                  {u"nom"_s, nom},
                  {u"categorie"_s, u"boisson"_s},
                  {u"prix"_s, 1000},
                  {u"caisseId"_s, kCaisse}};
    if (stock)
        o.insert(u"stock"_s, *stock);
    return o;
}

// What another device does to a product on the backend: a full value, as the backend takes it.
void changerProduit(FakeBackend& backend, const QString& id, const QString& key, const QJsonValue& value) {
    QJsonArray all = backend.collection(kProduits);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QJsonObject p = all[i].toObject();
        if (p.value(u"id"_s).toString() == id) {
            p.insert(key, value);
            all[i] = p;
        }
    }
    backend.setCollection(kProduits, all);
}

// A sale recorded before lines kept their product's id, of one product that
// is no longer in the till's catalogue under that name.
Vente venteAncienne(const QString& nom) {
    Vente v;
    v.id = u"1"_s;
    v.lignes = {{nom, CategorieProduit::boisson, 1000, 2, std::nullopt}};
    v.lignes.first().nomProduit += u" (ancien)"_s;
    v.total = v.totalBrut = 2000;
    v.createdAt = pos_models::maintenant();
    return v;
}

int stockOf(const FakeBackend& backend, const QString& id) {
    return backend.item(kProduits, id).value(u"stock"_s).toInt(-1);
}

} // namespace

// The stock and the ledger entries of the till's sales, as they reach the
// backend once every waiting change is sent.
class TstPosStockLedger : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    PosScreen* openScreen() {
        return pos_driver::open(f, Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s});
    }
    void tap(PosScreen* s, const QString& id, int times) { pos_driver::tap(s, id, times); }
    // Cashes the current order in cash; true once its sale is stored.
    bool encaisser(PosScreen* s) {
        const qsizetype before = pos_models::loadVentesCaisse(kCaisse).size();
        QTest::mouseClick(s->findChild<QPushButton*>(u"encaisser"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<_EncaisserSheet>(f.nav());
        if (!sheet)
            return false;
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmerEncaissement"_s), Qt::LeftButton);
        return testenv::waitFor([&] { return pos_models::loadVentesCaisse(kCaisse).size() == before + 1; });
    }
    // Sends what waits, after any run under way: the backend then holds everything.
    int drain() { return testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()); }

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        f.backend().setCollection(kProduits,
                                  {produit(u"b1"_s, u"Bière"_s, 6), produit(u"v1"_s, u"Vestiaire"_s, {})});
        f.backend().setCollection(kLedger, {});
        pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        cashin::install();
    }
    void cleanup() { f.stop(); }

    // Bière at 6 on the backend; each case sells (and may cancel) some, and the
    // backend's stock is checked once nothing waits any more.
    void stockOnceEachChange_data() {
        QTest::addColumn<QList<int>>("commandes"); // Bière sold in each open order, cashed in order
        QTest::addColumn<bool>("horsLigne");       // sold while the backend cannot be reached
        QTest::addColumn<int>("autreAppareil");    // the stock another device wrote after the cart was filled
        QTest::addColumn<bool>("renomme");         // the product renamed after the sale
        QTest::addColumn<bool>("annuler");         // the first sale cancelled afterwards
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("ecritures"); // stock writes that reached the backend
        QTest::newRow("une commande") << QList<int>{2} << false << -1 << false << false << 4 << 1;
        QTest::newRow("deux commandes ouvertes")
            << QList<int>{2, 1} << false << -1 << false << false << 3 << 2;
        QTest::newRow("vente hors ligne") << QList<int>{2} << true << -1 << false << false << 4 << 1;
        QTest::newRow("autre appareil") << QList<int>{2} << false << 10 << false << false << 8 << 1;
        QTest::newRow("annulée") << QList<int>{2} << false << -1 << false << true << 6 << 2;
        // Cancelled before its decrement could be sent: nothing to lower, nothing to give back.
        QTest::newRow("annulée hors ligne") << QList<int>{2} << true << -1 << false << true << 6 << 0;
        QTest::newRow("produit renommé") << QList<int>{2} << false << -1 << true << true << 6 << 2;
    }
    void stockOnceEachChange() {
        QFETCH(QList<int>, commandes);
        QFETCH(bool, horsLigne);
        QFETCH(int, autreAppareil);
        QFETCH(bool, renomme);
        QFETCH(bool, annuler);
        QFETCH(int, stock);
        QFETCH(int, ecritures);
        PosScreen* s = openScreen();
        for (int i = 0; i < commandes.size(); ++i) {
            if (i > 0)
                s->_addTicket();
            tap(s, u"b1"_s, commandes[i]);
            tap(s, u"v1"_s, 1);
        }
        if (autreAppareil >= 0)
            changerProduit(f.backend(), u"b1"_s, u"stock"_s, autreAppareil);
        if (horsLigne) {
            f.env.connectivity->setOffline(true);
            QTRY_VERIFY(s->offline());
        }
        // The last order first, then the others, each cashed in from its own tab.
        for (int i = int(commandes.size()) - 1; i >= 0; --i) {
            s->_switchTicket(i);
            QVERIFY(encaisser(s));
        }
        // Online, each sale's entry reaches the ledger after its stock change.
        if (!horsLigne)
            QTRY_COMPARE(f.backend().count(kLedger, "POST"), int(commandes.size()));
        QCOMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), horsLigne ? 0 : int(commandes.size()));
        const QList<Vente> ventes = pos_models::loadVentesCaisse(kCaisse);
        QCOMPARE(ventes.first().lignes.first().produitId, std::optional(u"b1"_s));
        if (renomme)
            changerProduit(f.backend(), u"b1"_s, u"nom"_s, u"Bière pression"_s);
        if (annuler)
            QCOMPARE(historique::annulerVente(kCaisse, ventes.first().id, MotifAnnulation::erreurCaisse),
                     historique::Annulation::Faite);
        if (horsLigne) {
            QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
            f.env.connectivity->setOffline(false);
        }
        drain();
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), stock);
        QCOMPARE(f.backend().count(kProduits + u"/"_s, "PATCH"), ecritures);
        // The untracked product is never written.
        QCOMPARE(f.issuedCount(kProduits + u"/v1"_s, "PATCH"), 0);
        QTRY_COMPARE(s->produits().first().stock, std::optional(stock));
    }

    // A stock write whose answer is lost is sent again with the value computed
    // the first time: the sale lowers the stock once.
    void lostAnswerWritesTheSameValue() {
        Vente v = _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, 2}},
             .totalBrut = 2000,
             .totalNet = 2000,
             .remise = {},
             .serveurNom = {},
             .caisseId = kCaisse,
             .reservationId = {},
             .clientNom = {},
             .clientTel = {}},
            ModePaiement::especes, std::nullopt);
        pos_models::ajouterVente(kCaisse, v);
        f.backend().dropNext(kProduits + u"/b1"_s);
        drain();
        QCOMPARE(f.backend().count(kProduits + u"/b1"_s, "PATCH"), 1);
        QCOMPARE(pos_models::loadVentesCaisse(kCaisse).first().stock->first().ecrit, std::optional(4));
        changerProduit(f.backend(), u"b1"_s, u"stock"_s, 4); // the lost write was applied
        drain();
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 4);
        const QList<FakeRequest> patches = f.backend().requestsTo(kProduits + u"/b1"_s, "PATCH");
        QCOMPARE(patches.size(), 2);
        QCOMPARE(patches.last().jsonObject(), (QJsonObject{{u"stock"_s, 4}}));
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }

    // A mixed payment reaches the ledger as one entry per part, each in its
    // mode under its own key; its cancellation reverses each part; the
    // backend's summary counts each mode for what was paid in it, and one sale.
    void mixedPaymentEntries_data() {
        QTest::addColumn<bool>("annuler");
        QTest::newRow("vente") << false;
        QTest::newRow("vente annulée") << true;
    }
    void mixedPaymentEntries() {
        QFETCH(bool, annuler);
        FakePos pos(f.backend());
        Vente v = _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"m1"_s, u"Menu"_s, CategorieProduit::nourriture, 5250, {}, {}}, 1}},
             .totalBrut = 5250,
             .totalNet = 5250,
             .remise = {},
             .serveurNom = u"Awa"_s,
             .caisseId = kCaisse,
             .reservationId = {},
             .clientNom = {},
             .clientTel = {}},
            ModePaiement::especes,
            QList<PaiementLigne>{{ModePaiement::especes, 2250}, {ModePaiement::wave, 3000}});
        pos_models::ajouterVente(kCaisse, v);
        QCOMPARE(drain(), 1);
        if (annuler) {
            QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                     historique::Annulation::Faite);
            QCOMPARE(drain(), 1);
        }
        QStringList seen;
        QSet<QByteArray> keys;
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST")) {
            const QJsonObject o = r.jsonObject();
            seen << o.value(u"type"_s).toString() + u' ' + o.value(u"modePaiement"_s).toString() + u' ' +
                        QString::number(o.value(u"montant"_s).toDouble()) + u' ' +
                        o.value(u"reference"_s).toString();
            QVERIFY(o.value(u"notes"_s).toString().contains(u"Mixte : "_s) ||
                    o.value(u"notes"_s).toString() ==
                        u"Contre-passation de la vente "_s + v.id + u" · Motif : Doublon"_s);
            keys.insert(r.header("Idempotency-Key"));
        }
        QStringList expected{u"ENTREE especes 2250 "_s + v.id, u"ENTREE mobile_money 3000 "_s + v.id};
        if (annuler)
            expected << u"SORTIE especes 2250 "_s + v.id + u"-annulation"_s
                     << u"SORTIE mobile_money 3000 "_s + v.id + u"-annulation"_s;
        QCOMPARE(seen, expected);
        QCOMPARE(keys.size(), expected.size());

        const QDate today = QDate::currentDate();
        const QJsonObject bilan =
            testenv::await(
                apiClient().get(
                    FakePos::kBilanPos,
                    {{u"from"_s, QDateTime(today, QTime(0, 0)).toString(Qt::ISODateWithMs)},
                     {u"to"_s, QDateTime(today.addDays(1), QTime(0, 0)).toString(Qt::ISODateWithMs)}}))
                .toObject();
        QJsonArray modes;
        if (!annuler)
            modes = {QJsonObject{{u"label"_s, u"Espèces"_s}, {u"montant"_s, 2250}},
                     QJsonObject{{u"label"_s, u"Mobile Money"_s}, {u"montant"_s, 3000}}};
        QCOMPARE(bilan.value(u"parMode"_s).toArray(), modes);
        QCOMPARE(bilan.value(u"total"_s).toDouble(), annuler ? 0.0 : 5250.0);
        QCOMPARE(bilan.value(u"nbVentes"_s).toInt(), annuler ? 0 : 1);
    }

    // The cancellation (with what it could not give back) and the product
    // form read afresh, in both themes and two window sizes, with a hostile name.
    void looksAtTouchedScreens() {
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            QSKIP("TAVIK_GRAB_DIR is not set");
        const QString hostile = u"مشروب 🍺🇨🇮"_s + QString(300, u'W');
        f.backend().setCollection(kProduits, {produit(u"b1"_s, hostile, 6)});
        const Caisse caisse{kCaisse, hostile, u"2025-01-01T08:00:00.000"_s};
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            for (const bool dark : {false, true}) {
                providers().read(themeModeProvider.notifier())->setDark(dark);
                f.nav()->resize(size);
                const QString name = u"%1/%2x%3_%4_"_s.arg(dir)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? u"sombre"_s : u"clair"_s);
                Vente v = venteAncienne(hostile);
                pos_models::saveVentesCaisse(kCaisse, {v});
                auto* historique = f.open(new PosHistoriqueScreen(caisse));
                QTRY_VERIFY(historique->ventesList()->list()->count() > 0);
                historique->ventesList()->_annulerVente(v);
                auto* sheet = testenv::overlayOf<_AnnulationSheet>(f.nav());
                QVERIFY(sheet);
                QVERIFY(f.nav()->grab().save(name + u"annulation.png"_s));
                QTest::mouseClick(sheet->findChild<BusyButton*>(u"confirmerAnnulation"_s), Qt::LeftButton);
                QTRY_VERIFY(testenv::shownSnack().startsWith(u"Vente annulée"_s));
                QVERIFY(f.nav()->grab().save(name + u"annulee.png"_s));
                auto* catalogue = f.open(new PosCatalogueScreen(caisse));
                QTRY_COMPARE(catalogue->list()->count(), 1);
                catalogue->_modifier(u"b1"_s);
                auto* form = testenv::overlayOf<_ProduitForm>(f.nav());
                QVERIFY(form);
                QVERIFY(f.nav()->grab().save(name + u"modifier.png"_s));
                form->close();
                QTRY_VERIFY(!testenv::shownOverlay<_ProduitForm>(f.nav()));
            }
        }
    }
};

QTEST_MAIN(TstPosStockLedger)
#include "tst_pos_stock_ledger.moc"
