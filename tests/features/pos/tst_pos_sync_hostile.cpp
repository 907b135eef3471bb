#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "features/pos/backoffice/historique_data.h"
#include "features/pos/cashin/cashin_flow.h"
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/pos_waits.h"
#include "features/profile/sign_out.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;
using pos_fixtures::produit;
using pos_fixtures::solde;

namespace {

const QString kProduits = u"/event/pos/produits"_s;
const QString kLedger = u"/event/finance/transactions"_s;
const QString kCaisse = u"c1"_s;

int stockOf(const FakeBackend& backend, const QString& id) {
    return backend.item(kProduits, id).value(u"stock"_s).toInt(-1);
}

// A keychain whose jobs end one at a time, as the system's do: the write of a
// refresh token can be held while the access token is already the new one.
class HeldKeychain : public CredentialStore {
public:
    std::map<QString, QString> values;
    bool holdRefresh = false;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override {
        while (key == TokenStorage::kRefreshKey && holdRefresh)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        values[key] = value;
    }
    QCoro::Task<> remove(QString key) override {
        values.erase(key);
        co_return;
    }
};

// An address on this machine where nothing listens: a connection to it is refused.
QUrl deadUrl() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(u"http://127.0.0.1:%1/api/v1"_s.arg(port));
}

} // namespace

// Hostile runs of the till's sync: failures at each request, a session that
// changes, a cancellation during the run, sales stored in older forms. Each
// checks the backend's books against what the device sold and cancelled.
class TstPosSyncHostile : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    int drain() { return testenv::await(providers().read(ventesNonSyncProvider.notifier())->synchroniser()); }
    static Vente vendre(int quantite) {
        return pos_fixtures::venteDe(
            {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, quantite}}, kCaisse);
    }
    // 2 Bière paid 800 in cash and 1200 by Wave.
    static Vente venteMixte() {
        return pos_fixtures::venteDe(
            {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, 2}}, kCaisse,
            QList<PaiementLigne>{{ModePaiement::especes, 800}, {ModePaiement::wave, 1200}});
    }
    // Signs in as "gerant" (the lists then have an owner, who gets them back
    // after the session ends on its own).
    void ouvrirSession() {
        const FakeBackend::Tokens t = f.backend().issueTokens();
        testenv::await(session::openSession(u"gerant"_s, t.access, t.refresh));
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        if (!f.env.preferences->contains(u"pos_caisses"_s))
            pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
    }
    void annuler(const Vente& v) {
        QCOMPARE(historique::annulerVente(kCaisse, v.id, MotifAnnulation::doublon),
                 historique::Annulation::Faite);
    }

private slots:
    void init() { pos_fixtures::startBar(f, {produit(u"b1"_s, u"Bière"_s, 6)}); }
    void cleanup() { f.stop(); }

    // The ledger took the sale while its stock write waits (503): signing out
    // must still say that something of the till has not reached the backend,
    // or the user erases the device's lists and the stock change with them.
    void signOutCountsWaitingStock() {
        f.backend().failNext(503, kProduits + u"/b1"_s, -1);
        const Vente v = vendre(3);
        pos_models::ajouterVente(kCaisse, v);
        drain();
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 1);
        const sign_out::UnsentWork work = testenv::await(sign_out::unsentWork(providers()));
        QVERIFY2(work.any(), "nothing said to wait");
        QVERIFY(!sign_out::unsentText(work).isEmpty());
    }

    // Access tokens expire between two entries of one run: the run renews and
    // goes on under the same account; every sale reaches the ledger once.
    void renewalDuringRun() {
        int posts = 0;
        f.backend().setRequireAuth(true);
        f.backend().route("POST", kLedger, [this, &posts](const FakeRequest& r) {
            const QJsonObject added = f.backend().add(kLedger, r.jsonObject());
            if (++posts == 1)
                f.backend().expireAccessTokens();
            return FakeResponse::json(added, 201);
        });
        Vente un = vendre(1);
        Vente deux = vendre(2);
        deux.id += u"2"_s;
        pos_models::ajouterVente(kCaisse, un);
        pos_models::ajouterVente(kCaisse, deux);
        QCOMPARE(drain(), 2);
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        QCOMPARE(solde(f.backend()), 3000.0);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 3);
    }

    // A mixed payment's part carried by the backend whose answer (or mark) was
    // lost: the next run sends it again under its key and the other part;
    // then cancelled, both parts are reversed; the ledger balances.
    void mixedPartLostThenCancelled_data() {
        QTest::addColumn<QString>("panne");
        QTest::newRow("réponse perdue") << u"perdue"_s;
        QTest::newRow("arrêt entre envoi et marque") << u"arret"_s;
    }
    void mixedPartLostThenCancelled() {
        QFETCH(QString, panne);
        const Vente v = venteMixte();
        pos_models::ajouterVente(kCaisse, v);
        if (panne == u"perdue"_s) {
            f.backend().loseAnswerNext(kLedger);
            QCOMPARE(drain(), 0);
        } else {
            // The part went under its key, then the program stopped before its mark.
            const PosSyncService::Ecriture premiere = PosSyncService::ecritures(v, false).first();
            testenv::await(
                apiClient().post(kLedger, premiere.corps, ApiClient::kDefaultTimeout, premiere.cle));
        }
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(drain(), 1);
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        QCOMPARE(solde(f.backend()), 2000.0);
        annuler(v);
        QCOMPARE(drain(), 1);
        drain();
        QCOMPARE(f.backend().collection(kLedger).size(), 4);
        QCOMPARE(solde(f.backend()), 0.0);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }

    // The sale is cancelled while its run is under way: held on its second
    // part's entry, or on its stock write. Once nothing waits, the ledger
    // balances and the stock is back.
    void cancelledDuringItsRun_data() {
        QTest::addColumn<QString>("tenu");
        QTest::newRow("seconde part") << u"part"_s;
        QTest::newRow("écriture du stock") << u"stock"_s;
        QTest::newRow("lecture du stock") << u"lecture"_s;
    }
    void cancelledDuringItsRun() {
        QFETCH(QString, tenu);
        int posts = 0;
        f.backend().route("POST", kLedger, [this, &posts, tenu](const FakeRequest& r) {
            if (++posts == 1 && tenu == u"part"_s)
                f.backend().delayNext(1500, kLedger);
            return FakeResponse::json(f.backend().add(kLedger, r.jsonObject()), 201);
        });
        if (tenu == u"stock"_s)
            f.backend().delayNext(1500, kProduits + u"/b1"_s);
        else if (tenu == u"lecture"_s)
            f.backend().delayNext(1500, kProduits);
        const Vente v = venteMixte();
        pos_models::ajouterVente(kCaisse, v);
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        if (tenu == u"part"_s)
            QVERIFY(testenv::waitFor([&] { return posts >= 1; }));
        else
            QVERIFY(testenv::waitFor(
                [&] { return f.backend().count(kProduits, tenu == u"stock"_s ? "PATCH" : "GET") > 0; }));
        annuler(v);
        testenv::await(std::move(run));
        drain();
        drain();
        QCOMPARE(solde(f.backend()), 0.0);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
        QCOMPARE(providers().read(posSyncServiceProvider)->enAttenteParSorte().stocks, 0);
    }

    // Two runs asked at once (the timer's and "sync now"): each entry reaches
    // the ledger once and each stock change is written once.
    void twoRunsAtOnce() {
        for (int i = 0; i < 3; ++i) {
            Vente v = vendre(1);
            v.id += QString::number(i);
            pos_models::ajouterVente(kCaisse, v);
        }
        f.backend().delayNext(800, kLedger);
        auto sync = providers().read(posSyncServiceProvider);
        QCoro::Task<int> a = sync->synchroniser();
        QCoro::Task<int> b = sync->synchroniser();
        const int first = testenv::await(std::move(a));
        const int second = testenv::await(std::move(b));
        QCOMPARE(first + second, 3);
        QCOMPARE(f.backend().count(kLedger, "POST"), 3);
        QCOMPARE(f.backend().count(kProduits + u"/b1"_s, "PATCH"), 3);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 3);
    }

    // Sales stored in older forms, cancelled now: the reversal matches what
    // the ledger took for them, under the keys they were first sent with.
    void olderFormsCancelled_data() {
        QTest::addColumn<bool>("parPart");     // sent as one entry per part
        QTest::addColumn<bool>("envoyee");     // marked sent as a whole, before parts were marked
        QTest::addColumn<QStringList>("cles"); // the keys of the reversals
        QTest::newRow("une entrée, envoyée") << false << true << QStringList{u"vente-42-annulation"_s};
        QTest::newRow("par part, envoyée entière")
            << true << true << QStringList{u"vente-42-annulation-1"_s, u"vente-42-annulation-2"_s};
        QTest::newRow("par part, pas envoyée") << true << false << QStringList{};
    }
    void olderFormsCancelled() {
        QFETCH(bool, parPart);
        QFETCH(bool, envoyee);
        QFETCH(QStringList, cles);
        Vente v = venteMixte();
        v.id = u"42"_s;
        v.appareil = std::nullopt;
        v.stock = std::nullopt;
        v.ledgerParPart = parPart;
        v.synced = envoyee;
        if (envoyee)
            for (const PosSyncService::Ecriture& e : PosSyncService::ecritures(v, false))
                testenv::await(apiClient().post(kLedger, e.corps, ApiClient::kDefaultTimeout, e.cle));
        pos_models::ajouterVente(kCaisse, v);
        f.backend().clearRequests();
        annuler(v);
        drain();
        drain();
        QStringList sent;
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST"))
            sent << QString::fromUtf8(r.header("Idempotency-Key"));
        QCOMPARE(sent, cles);
        QCOMPARE(solde(f.backend()), 0.0);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }

    // The account signs out while a stock write is held by the backend and
    // another account sells on the device meanwhile; back, the first account
    // finishes its own. No request under one account's token carries the
    // other's sale; the stock holds both sales.
    void signOutDuringStockWrite_data() {
        QTest::addColumn<QString>("tenu"); // the request held by the backend as the session ends
        QTest::newRow("écriture du stock") << u"stock"_s;
        QTest::newRow("entrée du registre") << u"registre"_s;
    }
    void signOutDuringStockWrite() {
        QFETCH(QString, tenu);
        const FakeBackend::Tokens awa = f.backend().issueTokens();
        testenv::await(session::openSession(u"awa@tavik.ci"_s, awa.access, awa.refresh));
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        const Vente deAwa = vendre(2);
        pos_models::ajouterVente(kCaisse, deAwa);
        const QString held = tenu == u"stock"_s ? kProduits + u"/b1"_s : kLedger;
        f.backend().delayNext(1500, held);
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor(
            [&] { return f.backend().count(held, tenu == u"stock"_s ? "PATCH" : "POST") > 0; }));
        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        const FakeBackend::Tokens moussa = f.backend().issueTokens();
        testenv::await(session::openSession(u"moussa"_s, moussa.access, moussa.refresh));
        testenv::await(std::move(run));
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        pos_models::saveCaisses({Caisse{kCaisse, u"Bar"_s, u"2025-01-01T08:00:00.000"_s}});
        Vente deMoussa = vendre(1);
        deMoussa.id += u"m"_s;
        pos_models::ajouterVente(kCaisse, deMoussa);
        QVERIFY(pos_waits::roundTrip(f.backend()));
        drain();
        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        const FakeBackend::Tokens retour = f.backend().issueTokens();
        testenv::await(session::openSession(u"awa@tavik.ci"_s, retour.access, retour.refresh));
        drain();
        drain();
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 3);
        QCOMPARE(solde(f.backend()), 3000.0);
        QCOMPARE(f.backend().collection(kLedger).size(), 2);
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST")) {
            const QString reference = r.jsonObject().value(u"reference"_s).toString();
            if (reference == deAwa.id)
                QVERIFY(r.bearer() == awa.access || r.bearer() == retour.access);
            else
                QCOMPARE(r.bearer(), moussa.access);
        }
    }
    // An administrator starts viewing another user's account while a run is
    // under way; the keychain stores the viewed user's access token, then its
    // refresh token. No entry of the device's sales goes under the viewed
    // user's token.
    void viewAsStartsWhileTheKeychainWrites() {
        auto keychain = std::make_unique<HeldKeychain>();
        HeldKeychain* held = keychain.get();
        for (const QString& key : {TokenStorage::kAccessKey, TokenStorage::kRefreshKey})
            if (const std::optional<QString> value = testenv::await(platform::credentials().read(key)))
                held->values[key] = *value;
        platform::setCredentials(std::move(keychain));
        for (int i = 0; i < 2; ++i) {
            Vente v = vendre(1);
            v.id += QString::number(i);
            v.stock = std::nullopt;
            pos_models::ajouterVente(kCaisse, v);
        }
        f.backend().delayNext(2000, kLedger);
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kLedger, "POST") > 0; }));
        const FakeBackend::Tokens viewed = f.backend().issueTokens();
        held->holdRefresh = true;
        QCoro::Task<> viewing = ImpersonationNotifier::instance().start(viewed.access, u"Awa"_s);
        testenv::await(std::move(run));
        held->holdRefresh = false;
        testenv::await(std::move(viewing));
        QVERIFY(pos_waits::roundTrip(f.backend()));
        QStringList underViewed;
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST"))
            if (r.bearer() == viewed.access)
                underViewed << r.jsonObject().value(u"reference"_s).toString();
        QVERIFY2(underViewed.isEmpty(), qPrintable(underViewed.join(u", "_s)));
        testenv::await(ImpersonationNotifier::instance().stop());
    }

    // A refusal is said once: the selling screen, opened while a run goes on
    // to the sale's next product, says it and marks it said; the run's later
    // write of that sale's stock must not make it new again.
    void refusalSaidOnceDuringRun() {
        f.backend().setCollection(kProduits,
                                  {produit(u"b1"_s, u"Bière"_s, 6), produit(u"b2"_s, u"Coca"_s, 6)});
        f.backend().failNext(403, kProduits + u"/b1"_s);
        int reads = 0;
        f.backend().route("GET", kProduits, [this, &reads](const FakeRequest&) {
            if (++reads == 1)
                f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                                    .delayMs = 800,
                                    .pathContains = kProduits,
                                    .method = "GET"});
            return FakeResponse::json(f.backend().collection(kProduits));
        });
        const Vente v = _EncaisserSheet::construireVente(
            {.panier = {{Produit{u"b1"_s, u"Bière"_s, CategorieProduit::boisson, 1000, 6, {}}, 1},
                        {Produit{u"b2"_s, u"Coca"_s, CategorieProduit::boisson, 1000, 6, {}}, 1}},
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
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kProduits, "GET") >= 2; }));
        QVERIFY(PosSyncService::stockNonMisAJour(kCaisse).endsWith(isolated(u"Bière"_s) +
                                                                   u" (refusé par le serveur)"_s));
        PosSyncService::refusSignales(kCaisse); // what the screen does as it says it
        testenv::await(std::move(run));
        QCOMPARE(stockOf(f.backend(), u"b2"_s), 5);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse), QString());
    }
    // An entry the backend carried but whose answer was lost, then the sale
    // cancelled (after a try answered "not carried out", which says nothing of
    // the first): the ledger holds that entry, so the cancellation must reverse
    // it (the ledger balances to nothing).
    void lostAnswerThenCancelled_data() {
        QTest::addColumn<bool>("mixte");
        QTest::addColumn<QString>("ensuite");
        for (const bool mixte : {false, true})
            for (const QString& ensuite :
                 {u"rien"_s, u"503"_s, u"connexion refusée"_s, u"renouvellement refusé"_s})
                QTest::addRow("%s, puis %s", mixte ? "paiement mixte, première part" : "une entrée",
                              qPrintable(ensuite))
                    << mixte << ensuite;
    }
    void lostAnswerThenCancelled() {
        QFETCH(bool, mixte);
        QFETCH(QString, ensuite);
        ouvrirSession();
        Vente v = mixte ? venteMixte() : vendre(2);
        v.stock = std::nullopt;
        pos_models::ajouterVente(kCaisse, v);
        f.backend().loseAnswerNext(kLedger);
        QCOMPARE(drain(), 0);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        QCOMPARE(solde(f.backend()), mixte ? 800.0 : 2000.0);
        const QUrl base = ApiConfig::baseUrl();
        if (ensuite == u"503"_s) {
            f.backend().failNext(503, kLedger);
            drain();
        } else if (ensuite == u"connexion refusée"_s) {
            ApiConfig::setBaseUrl(deadUrl());
            drain();
            ApiConfig::setBaseUrl(base);
        } else if (ensuite == u"renouvellement refusé"_s) {
            f.backend().setRequireAuth(true);
            f.backend().expireAccessTokens();
            f.backend().revokeRefreshTokens();
            drain();
            QVERIFY(!f.env.credentials->peek(TokenStorage::kAccessKey));
            ouvrirSession();
        }
        annuler(v);
        drain();
        drain();
        QCOMPARE(solde(f.backend()), 0.0);
        QCOMPARE(providers().read(ventesNonSyncProvider).value(), 0);
    }
    // The backend carried the write out, then failed (500) or the gateway in
    // front of it answered for it (502, 504): the stock holds our value. The next
    // try must not take the units off a second time.
    void gatewayAnswerAfterTheWriteLanded_data() {
        QTest::addColumn<int>("statut");
        QTest::newRow("500") << 500;
        QTest::newRow("502") << 502;
        QTest::newRow("504") << 504;
    }
    void gatewayAnswerAfterTheWriteLanded() {
        QFETCH(int, statut);
        f.backend().landThenFailNext(statut, kProduits + u"/b1"_s);
        pos_models::ajouterVente(kCaisse, vendre(2));
        drain();
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 4);
        drain();
        drain();
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 4);
        QCOMPARE(f.backend().count(kProduits + u"/b1"_s, "PATCH"), 2);
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
    }

    // A sale stored with an id of the older form stamped ahead of the clock (set
    // back since, and the program restarted): the sales made after it never take
    // its id, so their money lands and cancelling one leaves the old one standing.
    void saleIdsNeverRepeatAStoredOne() {
        Vente ancienne = vendre(1);
        ancienne.id = pos_models::installationId().left(8) + u'-' +
                      QString::number(QDateTime::currentMSecsSinceEpoch() + 400);
        pos_models::ajouterVente(kCaisse, ancienne);
        drain();
        QList<Vente> nouvelles;
        for (int i = 0; i < 3; ++i) {
            nouvelles << vendre(2);
            QVERIFY(nouvelles.last().id != ancienne.id);
            pos_models::ajouterVente(kCaisse, nouvelles.last());
        }
        drain();
        QCOMPARE(solde(f.backend()), 1000.0 + 3 * 2000.0);
        annuler(nouvelles.first());
        drain();
        QCOMPARE(solde(f.backend()), 1000.0 + 2 * 2000.0);
        int debout = 0;
        for (const Vente& v : pos_models::loadVentesCaisse(kCaisse))
            debout += v.annule ? 0 : 1;
        QCOMPARE(debout, 3);
        // The counter outlives the session: another account's sales never start it again.
        QVERIFY(TokenStorage::keptPreferences().contains(u"installation_compteur_ventes"_s));
    }

    // Two installations whose ids share their first eight characters, each with
    // its own counter: their sales' ids, hence references, differ.
    void saleIdsDifferAcrossInstallations() {
        const QString compteur = u"installation_compteur_ventes"_s;
        f.env.preferences->setString(u"installation_id"_s, u"abcdef12-1111-4111-8111-111111111111"_s);
        f.env.preferences->remove(compteur);
        const Vente a = vendre(1);
        f.env.preferences->setString(u"installation_id"_s, u"abcdef12-2222-4222-8222-222222222222"_s);
        f.env.preferences->remove(compteur);
        const Vente b = vendre(1);
        QVERIFY2(a.id != b.id, qPrintable(a.id));
        QCOMPARE(PosSyncService::corpsEntree(a).value(u"reference"_s).toString(), a.id);
        QVERIFY(PosSyncService::corpsEntree(a).value(u"reference"_s) !=
                PosSyncService::corpsEntree(b).value(u"reference"_s));
    }

    // Two products of one name and category, the sales naming them by id: the
    // first one's write fails (503), the other's change goes in the same run.
    void failingProductHoldsBackOnlyItself() {
        f.backend().setCollection(kProduits,
                                  {produit(u"b1"_s, u"Bière"_s, 6), produit(u"b2"_s, u"Bière"_s, 6)});
        pos_models::ajouterVente(kCaisse, vendre(1));
        Vente b = vendre(2);
        QList<StockMaj> stock = *b.stock;
        stock[0].produitId = u"b2"_s;
        b.stock = stock;
        pos_models::ajouterVente(kCaisse, b);
        f.backend().failNext(503, kProduits + u"/b1"_s, 1);
        drain();
        QCOMPARE(stockOf(f.backend(), u"b2"_s), 4);
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 6);
        drain();
        QCOMPARE(stockOf(f.backend(), u"b1"_s), 5);
    }

    // The session ends while the first sale's post is held: the second sale's
    // entry never left, so its attempt mark is taken back; cancelled once the
    // account is back, it leaves nothing in the ledger.
    void sessionEndTakesBackUnsentMarks() {
        ouvrirSession();
        const Vente a = vendre(1);
        pos_models::ajouterVente(kCaisse, a);
        const Vente b = vendre(2);
        pos_models::ajouterVente(kCaisse, b);
        f.backend().delayNext(1500, kLedger);
        QCoro::Task<int> run = providers().read(posSyncServiceProvider)->synchroniser();
        QVERIFY(testenv::waitFor([&] { return f.backend().count(kLedger, "POST") > 0; }));
        testenv::await(TokenStorage::clear(session::ClearMode::SetAside));
        testenv::await(std::move(run));
        ouvrirSession();
        annuler(b);
        drain();
        drain();
        QCOMPARE(solde(f.backend()), 1000.0);
        for (const FakeRequest& r : f.backend().requestsTo(kLedger, "POST"))
            QVERIFY(!r.jsonObject().value(u"reference"_s).toString().startsWith(b.id));
    }

    // A stock change of the older form (no product id) that no single product
    // answers (renamed, or two of that name) waits and is said, never dropped.
    void olderFormWithoutSingleProduct_data() {
        QTest::addColumn<QJsonArray>("produits");
        QTest::newRow("renommé") << QJsonArray{produit(u"b1"_s, u"Bière 33 cl"_s, 6)};
        QTest::newRow("deux du même nom")
            << QJsonArray{produit(u"b1"_s, u"Bière"_s, 6), produit(u"b2"_s, u"Bière"_s, 6)};
    }
    void olderFormWithoutSingleProduct() {
        QFETCH(QJsonArray, produits);
        f.backend().setCollection(kProduits, produits);
        Vente v = vendre(3);
        QList<StockMaj> stock = *v.stock;
        stock[0].produitId = std::nullopt;
        v.stock = stock;
        pos_models::ajouterVente(kCaisse, v);
        drain();
        drain();
        for (const QJsonValue& p : produits)
            QCOMPARE(stockOf(f.backend(), p[u"id"_s].toString()), 6);
        QCOMPARE(PosSyncService::stockNonMisAJour(kCaisse),
                 u"Stock non mis à jour : "_s + isolated(u"Bière"_s) + u" (en attente d'envoi)"_s);
        QCOMPARE(solde(f.backend()), 3000.0); // the money does not wait for it
    }
};

QTEST_MAIN(TstPosSyncHostile)
#include "tst_pos_sync_hostile.moc"
