#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/profile/sign_out.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_wait.h"
#include "support/till_case.h"
#include "support/till_products.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using till_case::kLedger;

// The backend's product of that name in the till's list.
QJsonObject onBackend(const FakeBackend& backend, const QString& nom) {
    for (const QJsonValue& p : backend.collection(till_products::kProduits))
        if (p[u"nom"_s].toString() == nom)
            return p.toObject();
    return {};
}

} // namespace

// The till's sales write their stock changes onto the backend's products.
// A till whose first read of its products did not get through sells from the
// device's own products (the starter ones on a new device). Its sync later
// imports them (the backend files each under an id of its own) and then writes
// the sale's stock change: the stock the import filed is the device's, which
// the sale never lowered, so the sale must still be taken off it.
class TstTillStockBetweenCases : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    void sodaOnBackend(int stock) { till_products::sodaOnBackend(f.backend(), *f.env.preferences, stock); }

private slots:
    void init() { till_case::start(f); }
    void cleanup() { f.stop(); }

    // The sale's change names the device product's id ("p3"), which the
    // backend's products never hold once imported: the change goes to the
    // product of its name and category the import filed, once. A cart built
    // from the device's products before the import and cashed in after it
    // names the same id.
    void saleOfDeviceProductLowersImportedStock_data() {
        QTest::addColumn<QString>("firstRead");
        QTest::addColumn<bool>("cart");
        for (const bool cart : {false, true}) {
            const char* quand = cart ? "commande encaissée après l'import" : "vente";
            QTest::addRow("%s, import 503", quand) << u"503"_s << cart;
            QTest::addRow("%s, import sans connexion", quand) << u"coupure"_s << cart;
            QTest::addRow("%s, réponse de l'import perdue", quand) << u"perdue"_s << cart;
            QTest::addRow("%s, lecture 503 après l'import", quand) << u"lecture"_s << cart;
        }
    }
    void saleOfDeviceProductLowersImportedStock() {
        QFETCH(QString, firstRead);
        QFETCH(bool, cart);
        FakeBackend& backend = f.backend();
        if (firstRead == u"503"_s)
            backend.failNext(503, till_products::kBulk);
        else if (firstRead == u"coupure"_s)
            backend.dropNext(till_products::kBulk);
        else if (firstRead == u"perdue"_s)
            backend.loseAnswerNext(till_products::kBulk);
        else
            backend.inject({.response = FakeResponse::error(503, u"Erreur simulée"_s),
                            .pathContains = till_products::kProduits,
                            .method = "GET"});
        // The till opens: the backend could not be read, the device's products are shown.
        const QList<Produit> shown =
            testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
        const auto biere =
            std::find_if(shown.begin(), shown.end(), [](const Produit& p) { return p.nom == u"Bière"_s; });
        QVERIFY(biere != shown.end());
        QCOMPARE(biere->stock, std::optional<int>(50));
        if (cart) {
            // An open order of the device's Bière, cashed in once the import is taken.
            const std::shared_ptr<PosSession> session =
                PosSessions::instance().ouvrir(pos_models::loadCaisses().first());
            session->tickets[session->idx].panier.set(LignePanier{*biere, 3});
            PosSessions::instance().changed();
            // The till opens again, online: the import is taken.
            backend.clearFaults();
            const QList<Produit> after =
                testenv::await(pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId));
            QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
            QVERIFY(
                std::none_of(after.begin(), after.end(), [](const Produit& p) { return p.id == u"p3"_s; }));
            const PosTicket& ticket = PosSessions::instance()[pos_models::kCaisseDefautId]->tickets.first();
            QCOMPARE(ticket.panier.lignes().first().produit.id, u"p3"_s);
            pos_models::ajouterVente(
                pos_models::kCaisseDefautId,
                pos_fixtures::venteDe(ticket.panier.lignes(), pos_models::kCaisseDefautId));
        } else {
            pos_models::ajouterVente(pos_models::kCaisseDefautId,
                                     pos_fixtures::venteDe({{*biere, 3}}, pos_models::kCaisseDefautId));
            backend.clearFaults();
        }
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());

        // The money went once; the products were imported once; the stock came off once.
        QCOMPARE(backend.collection(kLedger).size(), 1);
        QCOMPARE(till_products::onBackend(backend, u"Bière"_s), 1);
        QCOMPARE(onBackend(backend, u"Bière"_s)[u"stock"_s].toInt(), 47);
        QCOMPARE(onBackend(backend, u"Eau minérale"_s)[u"stock"_s].toInt(), 100);
        QCOMPARE(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId), QString());
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
    }

    // A device product sold before the import that no single product of the
    // backend answers afterwards (another "Bière" was there before, or the
    // import was refused): its stock change waits and the till says so; no
    // product's stock is touched.
    void saleOfUnmatchedDeviceProductIsSaid_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("deux « Bière » après l'import") << u"deux"_s;
        QTest::newRow("import refusé") << u"refus"_s;
    }
    void saleOfUnmatchedDeviceProductIsSaid() {
        QFETCH(QString, why);
        FakeBackend& backend = f.backend();
        if (why == u"deux"_s)
            till_products::addDrink(backend, u"Bière"_s, 20, 1200);
        else
            till_products::refuseImport(backend);
        QVERIFY(till_case::deviceBeerSold(backend));
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());

        QCOMPARE(backend.collection(kLedger).size(), 1);
        const QList<int> untouched = why == u"deux"_s ? QList<int>{20, 50} : QList<int>();
        QCOMPARE(till_products::stocksOf(backend, u"Bière"_s), untouched);
        QCOMPARE(PosSyncService::stockNonEcrit(pos_models::kCaisseDefautId).enAttente,
                 QStringList{u"Bière"_s});
        QCOMPARE(PosSyncService::stockNonMisAJour(pos_models::kCaisseDefautId),
                 u"Stock non mis à jour : "_s + isolated(u"Bière"_s) + u" (en attente d'envoi)"_s);
    }

    // A sale's change written onto a stock smaller than it (another device sold
    // meanwhile, the till's list was older) is held at 0: fewer units came off
    // than the sale's quantity. Its cancellation gives back what came off, also
    // when the write's answer was lost and the next try, read from the 0 it left,
    // was carried out only once under its key.
    void cancelGivesBackWhatCameOff_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("sold");
        QTest::addColumn<bool>("lost");
        for (const bool lost : {false, true}) {
            const char* answer = lost ? ", réponse perdue" : "";
            QTest::addRow("2 en stock, 3 vendus%s", answer) << 2 << 3 << lost;
            QTest::addRow("0 en stock, 2 vendus%s", answer) << 0 << 2 << lost;
            QTest::addRow("5 en stock, 5 vendus%s", answer) << 5 << 5 << lost;
            QTest::addRow("9 en stock, 3 vendus%s", answer) << 9 << 3 << lost;
        }
    }
    void cancelGivesBackWhatCameOff() {
        QFETCH(int, before);
        QFETCH(int, sold);
        QFETCH(bool, lost);
        FakeBackend& backend = f.backend();
        sodaOnBackend(before);
        // The till's list was read when more were left.
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 10, std::nullopt};
        const Vente vente = pos_fixtures::venteDe({{soda, sold}}, pos_models::kCaisseDefautId);
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        if (lost)
            backend.loseAnswerNext(u"/event/pos/produits/s1"_s);
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        const int after = std::max(before - sold, 0);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), after);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);

        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), before);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
    }

    // A sale stored before what came off was kept gives back its whole quantity, as it did.
    void storedSaleGivesBackItsQuantity() {
        FakeBackend& backend = f.backend();
        sodaOnBackend(0);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 10, std::nullopt};
        Vente vente = pos_fixtures::venteDe({{soda, 3}}, pos_models::kCaisseDefautId);
        StockMaj& m = (*vente.stock)[0];
        m.retire = 3;
        m.cle = true;
        vente.synced = true;
        QVERIFY(!vente.toJson().value(u"stock"_s).toArray().first().toObject().contains(u"retireAuPlus"_s));
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        QCOMPARE(historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
        testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), 3);
    }
    // The sale's sync fails between the device and the backend, the user signs
    // out with the network down, then signs in again, online: its money goes
    // once, its stock comes off once, nothing is left waiting.
    void signOutOfflineThenBackSendsOnce_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("path");
        QTest::newRow("écriture : réponse perdue") << u"perdue"_s << kLedger;
        QTest::newRow("écriture : en vol à la déconnexion") << u"tenue"_s << kLedger;
        QTest::newRow("écriture : renvoyée par le réseau") << u"fermee"_s << kLedger;
        QTest::newRow("écriture : 500 après coup") << u"500"_s << kLedger;
        QTest::newRow("stock : réponse perdue") << u"perdue"_s << u"/event/pos/produits/s1"_s;
        QTest::newRow("stock : en vol à la déconnexion") << u"tenue"_s << u"/event/pos/produits/s1"_s;
        QTest::newRow("stock : 500 après coup") << u"500"_s << u"/event/pos/produits/s1"_s;
        QTest::newRow("lecture du stock en vol") << u"lue"_s << till_products::kProduits;
    }
    void signOutOfflineThenBackSendsOnce() {
        QFETCH(QString, fault);
        QFETCH(QString, path);
        FakeBackend& backend = f.backend();
        sodaOnBackend(50);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 50, std::nullopt};
        const Vente vente = pos_fixtures::venteDe(
            {{soda, 3}}, pos_models::kCaisseDefautId,
            QList<PaiementLigne>{{ModePaiement::especes, 1000}, {ModePaiement::wave, 2000}});
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        if (fault == u"perdue"_s)
            backend.loseAnswerNext(path);
        else if (fault == u"fermee"_s)
            backend.closeUnansweredNext(path);
        else if (fault == u"500"_s)
            backend.landThenFailNext(500, path);
        else if (fault == u"lue"_s)
            backend.holdNext(path, "GET");
        else
            backend.holdNext(path);
        std::optional<QCoro::Task<int>> run = providers().read(posSyncServiceProvider)->synchroniser();
        if (fault == u"tenue"_s || fault == u"lue"_s)
            QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        else {
            try {
                testenv::await(std::move(*run));
            } catch (const std::exception&) {
            }
            run.reset();
        }
        // Signed out with the network down.
        backend.inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
        QCoro::Task<> out = sign_out::signOut();
        backend.releaseHeld();
        testenv::await(std::move(out));
        if (run) {
            try {
                testenv::await(std::move(*run));
            } catch (const std::exception&) {
            }
        }
        backend.clearFaults();
        // Back online, the same account.
        const FakeBackend::Tokens tokens = backend.issueTokens(u"awa"_s);
        testenv::await(session::openSession(u"awa@tavik.ci"_s, tokens.access, tokens.refresh));
        for (int i = 0; i < 3; ++i)
            testenv::await(providers().read(posSyncServiceProvider)->synchroniser());

        QCOMPARE(backend.collection(kLedger).size(), 2);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(), 47);
        const PosSyncService::EnAttente left = providers().read(posSyncServiceProvider)->enAttenteParSorte();
        QCOMPARE(left.ventes + left.annulations + left.stocks, 0);
    }
    // Awa's run waits on a slow renewal of her expired token; meanwhile the
    // session moves (she signs out and Ben signs in, or she starts "Voir
    // comme"), and the renewal's answer comes back after. No request goes
    // under a token of another account than its sale's, the device keeps the
    // token of whoever is signed in, and once Awa is back her sale goes once.
    void renewalAnsweredAfterSessionMoved_data() {
        QTest::addColumn<QString>("move");
        QTest::newRow("déconnexion puis autre compte") << u"autre"_s;
        QTest::newRow("déconnexion hors ligne puis autre compte") << u"horsLigne"_s;
        QTest::newRow("« Voir comme »") << u"vue"_s;
    }
    void renewalAnsweredAfterSessionMoved() {
        QFETCH(QString, move);
        FakeBackend& backend = f.backend();
        sodaOnBackend(50);
        backend.route("POST", kLedger, [&backend](const FakeRequest& r) {
            QJsonObject o = r.jsonObject();
            o.insert(u"sujet"_s, backend.subjectOf(r.bearer()));
            return FakeResponse::json(backend.add(kLedger, o), 201);
        });
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 50, std::nullopt};
        QHash<QString, QString> owner; // sale reference -> account
        const auto sell = [&](const QString& login, int n) {
            const Vente v = pos_fixtures::venteDe({{soda, n}}, pos_models::kCaisseDefautId);
            pos_models::ajouterVente(pos_models::kCaisseDefautId, v);
            owner.insert(v.id, login);
        };
        sell(u"awa"_s, 3);
        backend.expireAccessTokens();
        backend.holdNext(u"/auth/refresh"_s, "POST");
        std::optional<QCoro::Task<int>> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return backend.heldCount() == 1; }));
        QCOMPARE(backend.count(u"/auth/refresh"_s), 1);
        if (move == u"vue"_s) {
            const FakeBackend::Tokens vu = backend.issueTokens(u"carol"_s);
            testenv::await(ImpersonationNotifier::instance().start(vu.access, u"Carol"_s));
            backend.releaseHeld();
        } else {
            if (move == u"horsLigne"_s)
                backend.inject(
                    {.kind = FakeBackend::Fault::Kind::Drop, .pathContains = u"/event/"_s, .count = -1});
            testenv::await(sign_out::signOut());
            backend.clearFaults();
            const FakeBackend::Tokens ben = backend.issueTokens(u"ben"_s);
            testenv::await(session::openSession(u"ben@tavik.ci"_s, ben.access, ben.refresh));
            backend.releaseHeld();
            f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
            f.env.preferences->setBool(u"pos_migrated_default"_s, true);
            sell(u"ben"_s, 2);
            testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
        }
        // Awa's run waits for the renewal it asked for: once it has ended, the renewal's answer is in.
        try {
            testenv::await(std::move(*run));
        } catch (const std::exception&) {
        }
        const QString who = move == u"vue"_s ? u"carol"_s : u"ben"_s;
        const std::optional<QString> access = f.env.credentials->peek(TokenStorage::kAccessKey);
        QVERIFY(access.has_value());
        QCOMPARE(backend.subjectOf(*access), who);
        if (move != u"vue"_s)
            testenv::await(providers().read(posSyncServiceProvider)->synchroniser());

        // Awa comes back.
        if (move == u"vue"_s) {
            testenv::await(ImpersonationNotifier::instance().stop());
        } else {
            testenv::await(sign_out::signOut());
            const FakeBackend::Tokens awa = backend.issueTokens(u"awa"_s);
            testenv::await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        }
        for (int i = 0; i < 2; ++i)
            testenv::await(providers().read(posSyncServiceProvider)->synchroniser());

        QHash<QString, int> sent; // account -> entries
        for (const QJsonValue& t : backend.collection(kLedger)) {
            const QString account = owner.value(t[u"reference"_s].toString());
            QVERIFY2(t[u"sujet"_s].toString() == account,
                     qPrintable(u"écriture de "_s + account + u" sous "_s + t[u"sujet"_s].toString()));
            ++sent[t[u"sujet"_s].toString()];
        }
        QCOMPARE(sent.value(u"awa"_s), 1);
        QCOMPARE(sent.value(u"ben"_s), move == u"vue"_s ? 0 : 1);
        QCOMPARE(sent.value(u"carol"_s), 0);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(),
                 move == u"vue"_s ? 47 : 45);
        for (const FakeRequest& r : backend.requestsTo(u"/event/pos/produits/s1"_s, "PATCH"))
            QVERIFY(backend.subjectOf(r.bearer()) != u"carol"_s);
    }
    // Every pairing of a failure of the sale's sync (its money, its stock
    // write, its stock read), of what happens before the next try (nothing, a
    // sign-out offline then back online, another account in between, a
    // restart, tokens expired) and of a cancellation (none, before that, after
    // it). At rest: the ledger holds the standing money once, the stock is
    // 50 - sold + given back, nothing waits.
    void betweenTwoTries_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("cancel");
        const QList<std::pair<QString, QString>> paths{{u"écriture"_s, kLedger},
                                                       {u"stock"_s, u"/event/pos/produits/s1"_s},
                                                       {u"lecture"_s, till_products::kProduits}};
        for (const auto& [where, path] : paths)
            for (const QString& fault : {u"perdue"_s, u"500"_s, u"coupure"_s, u"fermee"_s, u"503"_s})
                for (const QString& move :
                     {u"aucun"_s, u"horsLigne"_s, u"autreCompte"_s, u"redemarrage"_s, u"expires"_s})
                    for (const QString& cancel : {u"non"_s, u"avant"_s, u"apres"_s})
                        QTest::addRow("%s %s, %s, annulation %s", qPrintable(where), qPrintable(fault),
                                      qPrintable(move), qPrintable(cancel))
                            << fault << path << move << cancel;
    }
    void betweenTwoTries() {
        QFETCH(QString, fault);
        QFETCH(QString, path);
        QFETCH(QString, move);
        QFETCH(QString, cancel);
        FakeBackend& backend = f.backend();
        sodaOnBackend(50);
        const QByteArray method = path == till_products::kProduits ? "GET" : "";
        FakeBackend::Fault injected{.pathContains = path, .method = method};
        if (fault == u"perdue"_s)
            injected.kind = FakeBackend::Fault::Kind::LoseAnswer;
        else if (fault == u"coupure"_s)
            injected.kind = FakeBackend::Fault::Kind::Drop;
        else if (fault == u"fermee"_s)
            injected.kind = FakeBackend::Fault::Kind::CloseUnanswered;
        else if (fault == u"500"_s && method.isEmpty()) {
            injected.kind = FakeBackend::Fault::Kind::LandThenFail;
            injected.response = FakeResponse::error(500, u"Erreur simulée"_s);
        } else
            injected.response = FakeResponse::error(fault.toInt(), u"Erreur simulée"_s);
        const Produit soda{u"s1"_s, u"Soda"_s, CategorieProduit::boisson, 1000, 50, std::nullopt};
        const Vente vente = pos_fixtures::venteDe(
            {{soda, 3}}, pos_models::kCaisseDefautId,
            QList<PaiementLigne>{{ModePaiement::especes, 1000}, {ModePaiement::wave, 2000}});
        pos_models::ajouterVente(pos_models::kCaisseDefautId, vente);
        backend.inject(injected);
        const auto sync = [] {
            try {
                testenv::await(providers().read(posSyncServiceProvider)->synchroniser());
            } catch (const std::exception&) {
            }
        };
        const auto annuler = [&] {
            QCOMPARE(
                historique::annulerVente(pos_models::kCaisseDefautId, vente.id, MotifAnnulation::doublon),
                historique::Annulation::Faite);
        };
        const auto signInAs = [&](const QString& login) {
            const FakeBackend::Tokens t = backend.issueTokens(login);
            testenv::await(session::openSession(login + u"@tavik.ci"_s, t.access, t.refresh));
        };
        sync();
        backend.clearFaults();
        if (cancel == u"avant"_s)
            annuler();
        if (move == u"horsLigne"_s) {
            backend.inject({.kind = FakeBackend::Fault::Kind::Drop, .count = -1});
            testenv::await(sign_out::signOut());
            backend.clearFaults();
            signInAs(u"awa"_s);
        } else if (move == u"autreCompte"_s) {
            testenv::await(sign_out::signOut());
            signInAs(u"ben"_s);
            f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
            sync();
            testenv::await(sign_out::signOut());
            signInAs(u"awa"_s);
        } else if (move == u"redemarrage"_s) {
            f.restartProviders();
        } else if (move == u"expires"_s) {
            backend.expireAccessTokens();
        }
        if (cancel == u"apres"_s)
            annuler();
        for (int i = 0; i < 3; ++i)
            sync();

        double balance = 0;
        for (const FakeRequest& r : backend.requestsTo(kLedger, "POST"))
            QCOMPARE(backend.subjectOf(r.bearer()), u"awa"_s);
        for (const QJsonValue& t : backend.collection(kLedger))
            balance += (t[u"type"_s].toString() == u"ENTREE"_s ? 1 : -1) * t[u"montant"_s].toDouble();
        const bool annulee = cancel != u"non"_s;
        QCOMPARE(qRound64(balance), annulee ? 0 : 3000);
        QCOMPARE(backend.item(till_products::kProduits, u"s1"_s).value(u"stock"_s).toInt(),
                 annulee ? 50 : 47);
        const PosSyncService::EnAttente left = providers().read(posSyncServiceProvider)->enAttenteParSorte();
        QCOMPARE(left.ventes + left.annulations + left.stocks, 0);
    }
};

QTEST_MAIN(TstTillStockBetweenCases)
#include "tst_till_stock_between_cases.moc"
