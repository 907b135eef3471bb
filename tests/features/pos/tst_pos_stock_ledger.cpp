#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_driver.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/pos/stock_sync.h"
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
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using pos_fixtures::produit;

namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kCaisse = u"c1"_s;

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
    // A sale of `quantite` Bière (1000 each) as the cash-in records it.
    static Vente vendre(int quantite) {
        return _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, quantite}},
             .totalBrut = 1000.0 * quantite,
             .totalNet = 1000.0 * quantite,
             .remise = {},
             .serveurNom = {},
             .caisseId = kCaisse,
             .reservationId = {},
             .clientNom = {},
             .clientTel = {}},
            ModePaiement::especes, std::nullopt);
    }
    // A menu paid 2250 in cash and 3000 by Wave.
    static Vente venteMixte() {
        return _EncaisserSheet::construireVente(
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
    }
    // Another device of the organisation sells `quantite` Bière: it writes the
    // stock it read lowered, and its entry reaches the ledger.
    void venteAutreAppareil(int quantite) {
        changerProduit(f.backend(), u"b1"_s, u"stock"_s, stockOf(f.backend(), u"b1"_s) - quantite);
        f.backend().add(kLedger, {{u"libelle"_s, u"Vente POS"_s},
                                  {u"type"_s, u"ENTREE"_s},
                                  {u"categorie"_s, u"vente_pos"_s},
                                  {u"montant"_s, 1000.0 * quantite},
                                  {u"reference"_s, u"autre-appareil"_s}});
    }
    // An address on this machine where nothing listens: a connection to it is refused.
    static QUrl deadUrl() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        const quint16 port = server.serverPort();
        server.close();
        return QUrl(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
    }

private slots:
    void init() {
        pos_fixtures::startBar(f, {produit(u"b1"_s, u"Bière"_s, 6), produit(u"v1"_s, u"Vestiaire"_s, {})});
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

    // Each way a stock write fails × what changes before the next try (another
    // device sells 2 Bière, the sale is cancelled, the access token expires so
    // that the next try goes through a renewal). Once nothing waits, the
    // backend's stock holds each standing sale once (6 - 3 - 2 = 1), whatever
    // became of the failed try, unless the backend refused ours for good; the
    // ledger holds each standing sale once, ours sent whatever became of its stock.
    void stockWriteFailures_data() {
        QTest::addColumn<QString>("panne");
        QTest::addColumn<QString>("ensuite");   // "autreVente", "annulation", "renouvellement" or ""
        QTest::addColumn<bool>("argentDAbord"); // the sale's entry reached the ledger at the failed try
        QTest::addColumn<int>("stock");
        const struct {
            const char* nom;
            QString panne;
            bool argentDAbord;
        } pannes[] = {
            {"503 répondu", u"503"_s, true},
            {"500, écriture arrivée", u"500apres"_s, true},
            {"500, écriture pas arrivée", u"500avant"_s, true},
            {"connexion refusée", u"connexion"_s, false},
            {"réponse perdue, écriture arrivée", u"perdueApres"_s, true},
            {"réponse perdue, écriture pas arrivée", u"perdueAvant"_s, true},
            {"renvoi du réseau, écriture arrivée", u"renvoi"_s, true},
            {"arrêt après envoi, écriture arrivée", u"arretApres"_s, false},
            {"arrêt après envoi, écriture pas arrivée", u"arretAvant"_s, false},
        };
        for (const auto& p : pannes) {
            QTest::addRow("%s, autre appareil", p.nom) << p.panne << u"autreVente"_s << p.argentDAbord << 1;
            QTest::addRow("%s, annulée", p.nom) << p.panne << u"annulation"_s << p.argentDAbord << 6;
            QTest::addRow("%s, renouvellement", p.nom)
                << p.panne << u"renouvellement"_s << p.argentDAbord << 3;
        }
        QTest::newRow("403 refusé, autre appareil") << u"403"_s << u"autreVente"_s << true << 4;
        QTest::newRow("403 refusé, annulée") << u"403"_s << u"annulation"_s << true << 6;
        // A try stored by the earlier version, sent under a key of its own: told from
        // the stock read, neither value read taken as landed (this change is lost).
        QTest::newRow("ancien envoi, arrivé, autre appareil")
            << u"ancienApres"_s << u"autreVente"_s << false << 1;
        QTest::newRow("ancien envoi, pas arrivé, autre appareil")
            << u"ancienAvant"_s << u"autreVente"_s << false << 4;
        QTest::newRow("ancien envoi, pas arrivé") << u"ancienAvant"_s << QString() << false << 3;
    }
    void stockWriteFailures() {
        QFETCH(QString, panne);
        QFETCH(QString, ensuite);
        QFETCH(bool, argentDAbord);
        QFETCH(int, stock);
        Vente v = vendre(3);
        const QString patch = kProduits + u"/b1"_s;
        bool coupure = false;
        const bool arret = panne.startsWith(u"arret"_s) || panne.startsWith(u"ancien"_s);
        if (arret) {
            // As the device left it when stopped right after sending: the value
            // sent and the one it started from stored, the answer never read.
            StockMaj& m = (*v.stock)[0];
            m.produitId = u"b1"_s;
            m.lu = 6;
            m.ecrit = 3;
            m.cle = panne.startsWith(u"arret"_s);
            if (panne == u"arretApres"_s)
                testenv::await(
                    pos_models::updateStockBackend(u"b1"_s, 3, {}, stock_sync::cleDe(v.id, 0, false)));
            else if (panne == u"ancienApres"_s)
                changerProduit(f.backend(), u"b1"_s, u"stock"_s, 3);
        } else if (panne == u"connexion"_s) {
            // The backend stops answering between the read and the write.
            f.backend().route("GET", kProduits, [this, &coupure](const FakeRequest& r) {
                QJsonArray produits;
                for (const QJsonValue& p : f.backend().collection(kProduits))
                    if (p[u"caisseId"_s].toString() == r.query.value(u"caisseId"_s))
                        produits.append(p);
                if (!coupure) {
                    coupure = true;
                    ApiConfig::setBaseUrl(deadUrl());
                }
                return FakeResponse::json(produits);
            });
        } else if (panne == u"perdueApres"_s) {
            f.backend().loseAnswerNext(patch);
        } else if (panne == u"perdueAvant"_s) {
            f.backend().dropNext(patch);
        } else if (panne == u"renvoi"_s) {
            f.backend().closeUnansweredNext(patch);
        } else if (panne == u"500apres"_s) {
            f.backend().landThenFailNext(500, patch);
        } else if (panne == u"500avant"_s) {
            f.backend().failNext(500, patch);
        } else {
            f.backend().failNext(panne.toInt(), patch);
        }
        pos_models::ajouterVente(kCaisse, v);
        if (!arret) {
            drain();
            QCOMPARE(f.backend().count(patch, "PATCH"), panne == u"connexion"_s ? 0
                                                        : panne == u"renvoi"_s  ? 2
                                                                                : 1);
            f.backend().configureApp();
        }
        QCOMPARE(f.backend().collection(kLedger).size(), argentDAbord ? 1 : 0);
        const bool annulee = ensuite == u"annulation"_s;
        if (ensuite == u"autreVente"_s)
            venteAutreAppareil(2);
        else if (annulee)
            QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                     historique::Annulation::Faite);
        else if (ensuite == u"renouvellement"_s)
            f.backend().expireAccessTokens();
        drain();
        drain(); // a second run finds nothing left to do
        QCOMPARE(stockOf(f.backend(), u"b1"_s), stock);
        // Every try of one change went under one key.
        QSet<QByteArray> cles;
        for (const FakeRequest& r : f.backend().requestsTo(patch, "PATCH"))
            cles.insert(r.header("Idempotency-Key"));
        QVERIFY(cles.size() <= 2); // the sale's change, and its cancellation's
        double solde = 0;
        QStringList references;
        for (const QJsonValue& t : f.backend().collection(kLedger)) {
            references << t[u"reference"_s].toString();
            solde += (t[u"type"_s].toString() == u"ENTREE"_s ? 1 : -1) * t[u"montant"_s].toDouble();
        }
        QVERIFY(references.contains(v.id) || annulee);
        QCOMPARE(solde, (annulee ? 0.0 : 3000.0) + (ensuite == u"autreVente"_s ? 2000.0 : 0.0));
        const PosSyncService::EnAttente reste = providers().read(posSyncServiceProvider)->enAttenteParSorte();
        QCOMPARE(reste.ventes + reste.annulations + reste.stocks, 0);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse),
                 panne == u"403"_s
                     ? u"Stock non mis à jour : "_s + isolated(u"Bière"_s) + u" (refusé par le serveur)"_s
                     : QString());
    }

    // A stock write the backend refuses for good holds nothing back: that sale
    // and the two after it reach the ledger; the refusal is said once.
    void refusedStockBlocksNothing() {
        f.backend().failNext(403, kProduits + u"/b1"_s, -1);
        QList<Vente> ventes;
        for (int i = 0; i < 3; ++i) {
            Vente v = vendre(1);
            v.id += QString::number(i); // three sales of one millisecond
            ventes << v;
            pos_models::ajouterVente(kCaisse, v);
        }
        QCOMPARE(drain(), 3);
        QCOMPARE(f.backend().collection(kLedger).size(), 3);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        QCOMPARE(f.backend().count(kProduits + u"/b1"_s, "PATCH"), 3);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse),
                 u"Stock non mis à jour : "_s + isolated(u"Bière"_s) + u" (refusé par le serveur)"_s);
        PosSyncService::refusSignales(kCaisse);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse), QString());
        drain();
        QCOMPARE(f.backend().count(kProduits + u"/b1"_s, "PATCH"), 3);
    }

    // A mixed payment whose second part fails keeps its first part marked;
    // cancelled, exactly that part is reversed once the fault clears.
    void mixedPaymentHalfSentThenCancelled() {
        bool panne = true;
        f.backend().route("POST", kLedger, [this, &panne](const FakeRequest& r) {
            const QJsonObject entry = r.jsonObject();
            if (panne && entry[u"montant"_s].toDouble() == 3000)
                return FakeResponse::error(503, u"Service indisponible"_s);
            return FakeResponse::json(f.backend().add(kLedger, entry), 201);
        });
        const Vente v = venteMixte();
        pos_models::ajouterVente(kCaisse, v);
        QCOMPARE(drain(), 0);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(pos_models::loadVentesCaisse(kCaisse).first().partsEnvoyees, QList<int>{1});
        QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().annulations, 1);
        panne = false;
        QCOMPARE(drain(), 1);
        drain();
        double solde = 0;
        QStringList seen;
        for (const QJsonValue& t : f.backend().collection(kLedger)) {
            const double montant = t[u"montant"_s].toDouble();
            solde += t[u"type"_s].toString() == u"ENTREE"_s ? montant : -montant;
            seen << t[u"type"_s].toString() + u' ' + t[u"modePaiement"_s].toString();
        }
        QCOMPARE(seen, (QStringList{u"ENTREE especes"_s, u"SORTIE especes"_s}));
        QCOMPARE(solde, 0.0);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }

    // A sale's entry (or a mixed payment's second part) whose post failed, then
    // the sale cancelled before the next run: once nothing waits, the ledger
    // holds nothing of it (an entry that may have landed is sent again under its
    // key, then reversed), and every post of one entry went under one key.
    void entryFailedThenCancelled_data() {
        QTest::addColumn<QString>("panne");
        QTest::addColumn<bool>("mixte");
        QTest::addColumn<int>("entrees"); // entries in the ledger before the cancellation
        QTest::newRow("500, arrivée") << u"500apres"_s << false << 1;
        QTest::newRow("500, arrivée, paiement mixte") << u"500apres"_s << true << 2;
        QTest::newRow("500, pas arrivée") << u"500avant"_s << false << 0;
        QTest::newRow("502, arrivée") << u"502apres"_s << false << 1;
        QTest::newRow("503") << u"503"_s << false << 0;
        QTest::newRow("réponse perdue, arrivée") << u"perdue"_s << false << 1;
        QTest::newRow("renvoi du réseau") << u"renvoi"_s << false << 1;
    }
    void entryFailedThenCancelled() {
        QFETCH(QString, panne);
        QFETCH(bool, mixte);
        QFETCH(int, entrees);
        const Vente v = mixte ? venteMixte() : vendre(2);
        // The mixed payment's first part goes through; its second one fails.
        if (mixte)
            f.backend().delayNext(0, kLedger);
        if (panne.endsWith(u"apres"_s))
            f.backend().landThenFailNext(panne.left(3).toInt(), kLedger);
        else if (panne == u"perdue"_s)
            f.backend().loseAnswerNext(kLedger);
        else if (panne == u"renvoi"_s)
            f.backend().closeUnansweredNext(kLedger);
        else
            f.backend().failNext(panne.left(3).toInt(), kLedger);
        pos_models::ajouterVente(kCaisse, v);
        drain();
        QCOMPARE(f.backend().collection(kLedger).size(), entrees);
        QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        drain();
        drain();
        double solde = 0;
        for (const QJsonValue& t : f.backend().collection(kLedger))
            solde += (t[u"type"_s].toString() == u"ENTREE"_s ? 1 : -1) * t[u"montant"_s].toDouble();
        QCOMPARE(solde, 0.0);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
        QHash<QString, QSet<QByteArray>> cles; // entry's body -> keys it was posted under
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST"))
            cles[QString::fromUtf8(r.body)].insert(r.header("Idempotency-Key"));
        for (const QSet<QByteArray>& k : std::as_const(cles))
            QCOMPARE(k.size(), 1);
    }

    // Two installations of one organisation confirming a sale in the same
    // millisecond send two keys: the ledger keeps both. A sale stored before
    // the installation's identifier keeps the key it was first sent with.
    void twoInstallationsSameMillisecond() {
        const QString installation = pos_models::installationId();
        QCOMPARE(pos_models::installationId(), installation);
        Vente premier = vendre(1);
        premier.id = u"1765886400000"_s;
        pos_models::ajouterVente(kCaisse, premier);
        QCOMPARE(drain(), 1);
        // The other device: its own store, its own installation.
        f.env.preferences->remove(u"installation_id"_s);
        pos_models::saveVentesCaisse(kCaisse, {});
        Vente second = vendre(1);
        second.id = premier.id;
        QVERIFY(second.appareil != premier.appareil);
        pos_models::ajouterVente(kCaisse, second);
        QCOMPARE(drain(), 1);
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        // Stored before: "vente-" and its id, as it was first sent.
        Vente ancienne = pos_fixtures::vente(u"1765886400001"_s);
        pos_models::ajouterVente(kCaisse, ancienne);
        QCOMPARE(drain(), 1);
        const QList<FakeRequest> posts = f.backend().requestsTo(kLedger, "POST");
        QCOMPARE(posts.size(), 3);
        QCOMPARE(posts[0].header("Idempotency-Key"),
                 (u"vente-"_s + installation + u"-"_s + premier.id).toUtf8());
        QVERIFY(posts[1].header("Idempotency-Key") != posts[0].header("Idempotency-Key"));
        QCOMPARE(posts[2].header("Idempotency-Key"), QByteArray("vente-1765886400001"));
    }

    // A run held on its first request while the account signs out and another
    // signs in sends nothing of the first account under the second's token;
    // the first account's sales go once it is back, under its own.
    void runStopsWhenTheSessionChanges() {
        const FakeBackend::Tokens awa = f.backend().issueTokens();
        testenv::await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        const QString installation = pos_models::installationId();
        Vente un = vendre(1);
        Vente deux = vendre(2);
        deux.id += u"2"_s;
        pos_models::ajouterVente(kCaisse, un);
        pos_models::ajouterVente(kCaisse, deux);
        f.backend().delayNext(3000, kProduits);
        auto sync = providers().read(posSyncServiceProvider);
        QCoro::Task<int> run = sync->synchroniser();
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits, "GET") > 0; }));

        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        const FakeBackend::Tokens moussa = f.backend().issueTokens();
        testenv::await(session::openSession(u"moussa"_s, moussa.access, moussa.refresh));
        testenv::await(std::move(run));
        drain();
        QVERIFY(pos_waits::roundTrip(f.backend()));
        for (const FakeRequest& r : f.backend().requests())
            QVERIFY2(r.bearer() != moussa.access ||
                         !(r.path.contains(kLedger) || (r.method == "PATCH" && r.path.contains(kProduits))),
                     qPrintable(r.method + u' ' + r.path));
        QCOMPARE(f.backend().collection(kLedger).size(), 0);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        QCOMPARE(pos_models::installationId(), installation); // the device's, whoever signs in

        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        const FakeBackend::Tokens retour = f.backend().issueTokens();
        testenv::await(session::openSession(u"awa@tavik.ci"_s, retour.access, retour.refresh));
        QCOMPARE(providers().read(posSyncServiceProvider)->nombreNonSynchronisees(), 2);
        drain();
        QStringList references;
        for (const QJsonValue& t : f.backend().collection(kLedger))
            references << t[u"reference"_s].toString();
        QCOMPARE(references, (QStringList{un.id, deux.id}));
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 3);
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST"))
            QCOMPARE(r.bearer(), retour.access);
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
        const Vente v = venteMixte();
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

    // An administrator who starts viewing another user's account while a run
    // waits sends none of the device's sales under that user's token; they go
    // once the administrator's own session is back.
    void runStopsWhenAnotherUserIsViewed() {
        const QString admin = testenv::await(TokenStorage::getAccess()).value_or(QString());
        const Vente v = vendre(1);
        pos_models::ajouterVente(kCaisse, v);
        f.backend().delayNext(3000, kProduits);
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits, "GET") > 0; }));
        const FakeBackend::Tokens viewed = f.backend().issueTokens();
        testenv::await(ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s));
        testenv::await(std::move(run));
        QCOMPARE(drain(), 0);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        for (const FakeRequest& r : f.backend().requests())
            QVERIFY2(r.bearer() != viewed.access || r.method == "GET", qPrintable(r.method + u' ' + r.path));
        QCOMPARE(f.backend().collection(kLedger).size(), 0);
        testenv::await(ImpersonationNotifier::instance().stop());
        QCOMPARE(drain(), 1);
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").last().bearer(), admin);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 5);
    }

    // The selling screen says the stock changes not written: those that wait
    // as long as they wait, a refusal once (the screen that said it keeps it).
    void stockNotWrittenIsSaid() {
        const QString hostile = u"مشروب 🍺🇨🇮"_s + QString(300, u'W');
        f.backend().setCollection(kProduits, {produit(u"b1"_s, u"Bière"_s, 6), produit(u"b2"_s, hostile, 6)});
        f.backend().failNext(403, kProduits + u"/b1"_s, -1);
        f.backend().failNext(503, kProduits + u"/b2"_s, -1);
        Vente biere = vendre(1);
        Vente autre = biere;
        autre.id += u"2"_s;
        (*autre.stock)[0].produitId = u"b2"_s;
        (*autre.stock)[0].nomProduit = hostile;
        pos_models::ajouterVente(kCaisse, biere);
        pos_models::ajouterVente(kCaisse, autre);
        drain();
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 1);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse),
                 u"Stock non mis à jour : "_s + isolated(hostile) + u" (en attente d'envoi) ; "_s +
                     isolated(u"Bière"_s) + u" (refusé par le serveur)"_s);
        PosScreen* s = openScreen();
        // The long name cut short, so the strip keeps to a line or two.
        const QString both = s->stockNonMisAJourShown();
        QVERIFY(both.contains(QChar(0x2068)) && both.contains(QChar(0x2069)));
        QString read = both; // as read, without the marks that keep each name in its place
        read.removeIf(isDirectionControl);
        QVERIFY2(read.startsWith(u"Stock non mis à jour : مشروب 🍺🇨🇮WWW"_s) &&
                     read.endsWith(u"… (en attente d'envoi) ; Bière (refusé par le serveur)"_s) &&
                     read.size() < 120,
                 qPrintable(both));
        // The run the screen starts as it opens leaves the refusal said.
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits + u"/b2"_s, "PATCH") >= 2; }));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QCOMPARE(s->stockNonMisAJourShown(), both);
        f.nav()->resize(1024, 600);
        pos_waits::bothThemes(f.nav(), u"stock_non_mis_a_jour_1024x600"_s);
        f.nav()->resize(860, 600);
        pos_waits::bothThemes(f.nav(), u"stock_non_mis_a_jour_860x600"_s);
        // Opened again: the refusal was said; what waits is still said.
        PosScreen* again = openScreen();
        QCOMPARE(again->stockNonMisAJourShown(), both.section(u" ; "_s, 0, 0));
        f.backend().clearFaults();
        drain();
        QTRY_COMPARE(again->stockNonMisAJourShown(), QString());
        QCOMPARE(stockOf(f.backend(), u"b2"_s), 5);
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
