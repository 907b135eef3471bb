/*
 * Drives sign-out against a fake backend and a device store that the tests fill and read back. The
 * helper methods put work on the device (queued writes, till sales, open orders, incidents with a
 * photo) and the tests then check the sentences shown to the user, the counts behind them, the
 * sending, and what remains after the session ends. The longest test passes the device between two
 * accounts and compares what each one reads before and after. The fixture is restarted for each
 * test row, and the till sessions are reached through one shared instance, so memory and stored
 * preferences both count as state here.
 */
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "features/evenement/terrain/field_records.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_storage.h"
#include "features/profile/sign_out.h"
#include "open_orders.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

using testenv::await;

namespace {
// Till sales are posted here; the faults and the request counts below are set on the same path.
const QString kLedger = QStringLiteral("/event/finance/transactions");
// The two accounts that take turns on one device. The login is what tells them apart, as signInAs
// asks the backend for tokens at each sign-in.
const QString kAwa = QStringLiteral("awa@tavik.ci");
const QString kMoussa = QStringLiteral("moussa@tavik.ci");

// One record of each kind the device alone holds, under its own key, as its feature writes it.
struct HeldRecord {
    // Names the test row and chooses the branch in write and shown. The kinds listed here take the
    // plain text branch; "commandes" and "photo" have their own and are added by
    // keptForItsAccount_data.
    const char* kind;
    const char* key;
    // A JSON array whose objects spell the id as "id":" without a space: write looks for exactly
    // that text to mark the owner.
    const char* text;
};
// Eleven records, to which keptForItsAccount_data adds orders and photos: 13 kinds over 5 paths
// make 65 rows. A new kind of device-only record needs a line here to be covered.
const HeldRecord kHeldRecords[] = {
    {"personnel", "personnel_r1",
     R"([{"id":"17000000000001","nom":"Koffi","role":"Serveur","arriveeReelle":"2026-12-16T08:05:00.000"}])"},
    {"prestataires", "prestataires_r1", R"([{"id":"17000000000002","nom":"DJ Arafat","paiements":[]}])"},
    {"billetterie", "billetterie_ventes_r1", R"([{"id":"t1","typeId":"vip","prix":60000}])"},
    {"depenses", "depenses_r1", R"([{"id":"e1","libelle":"Glace","montant":15000}])"},
    {"sorties", "sorties_materiel", R"([{"id":"s1","equipement":"Sono"}])"},
    {"caisses", "pos_caisses",
     R"([{"id":"default","nom":"Caisse principale"},{"id":"bar","nom":"Bar","createdAt":"2026-12-16T08:00:00.000"}])"},
    {"serveurs", "pos_serveurs", R"([{"id":"s1","nom":"Fatou","pinHash":"x","pinSalt":"y"}])"},
    {"ventes du jour", "pos_ventes_bar",
     R"([{"id":"v1","caisseId":"bar","total":2000,"createdAt":"2026-12-16T10:00:00.000","synced":true}])"},
    {"devis", "devis_list", R"([{"id":"d1","clientNom":"Awa","montantTotal":450000}])"},
    {"prospects", "crm_prospects", R"([{"id":"p1","nom":"Société Ivoire Events"}])"},
    {"options", "options_additionnelles", R"([{"id":"o1","nom":"Feux et lasers","prix":250000}])"},
};
} // namespace

class TstSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Refers into f, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    testenv::Platform& env = f.env;

    // Two writes queued offline and one till sale not pushed to the ledger.
    void unsentWork() {
        f.backend().setCollection("/event/reservations", {});
        f.backend().setCollection(kLedger, {});
        const auto queue = providers().read(pendingWritesProvider.notifier());
        // These two are the 2 in the UnsentWork{1, 2} that the counting tests expect.
        for (const char* name : {"Mariage", "Gala"})
            await(queue->enqueue(PendingWrite::create(
                "POST", "/event/reservations", QJsonObject{{"nomEvenement", name}}, name, "reservation")));
        pos_models::saveCaisses({{"c1", "Bar", "2025-03-01T09:00:00.000"}});
        env.preferences->setBool("pos_sync_historique_migre", true);
        // Stored under the id of the till saved just above. It is the single unsent sale the tests
        // count.
        pos_models::saveVentesCaisse("c1", {pos_fixtures::vente("v1")});
    }

    // Opens the session directly with tokens issued by the backend, without going through a login
    // screen.
    void signInAs(const QString& login) {
        const FakeBackend::Tokens tokens = f.backend().issueTokens();
        await(session::openSession(login, tokens.access, tokens.refresh));
    }

    // What the signed-in account reads of a kind: the stored text, the open
    // orders' labels as the tills show them, the incident with its photo's bytes.
    QString shown(const QString& kind, const QString& key) {
        // Orders are read from the live till sessions, not from the key, so this also shows
        // whether a sign-in brought them back into memory. A ticket labelled X on the till Bar
        // reads "Bar/X".
        if (kind == "commandes") {
            QStringList labels;
            for (const std::shared_ptr<PosSession>& till : PosSessions::instance().sessions())
                for (const PosTicket* ticket : till->enCours())
                    labels << till->caisse.nom + '/' + ticket->label;
            return labels.join(',');
        }
        // A missing key and an empty text read the same, which lets the callers test for nothing
        // with isEmpty.
        const QString text = env.preferences->getString(key).value_or(QString());
        if (kind != "photo")
            return text;
        QString photo;
        // A photo whose file is gone or has no path adds no bytes, so a record that came back
        // without its picture differs from the text taken before.
        for (const IncidentItem& incident : await(terrain_screen::_loadIncidents()))
            if (QFile file(incident.photoPath.value_or(QString())); file.open(QIODevice::ReadOnly))
                photo += QString::fromLatin1(file.readAll());
        // The separator is there even when both sides are empty, hence the lone "|" that
        // nothingOfAwa accepts as nothing.
        return text + '|' + photo;
    }

    // Writes the record of a kind for the signed-in account, `who` marking it as theirs.
    void write(const QString& kind, const QString& key, QString text, const QString& who) {
        if (kind == "commandes") {
            const std::shared_ptr<PosSession> bar = openTwoOrders();
            bar->tickets[1].label = who; // left to the 400 ms save: the sign-out stores it first
            PosSessions::instance().changed();
        } else if (kind == "photo") {
            IncidentItem incident;
            incident.id = "i-" + who;
            incident.description = "Vitre cassée";
            // The photo's content is the owner's name, so that the bytes read back by shown tell
            // whose file it is.
            incident.photoPath = terrain_screen::keepPhoto(who.toLatin1());
            incident.createdAt = QDateTime::currentDateTime();
            terrain_screen::ajouterIncident(incident);
        } else {
            // Each id gets the owner as a prefix: for an owner X, "id":"s1" becomes "id":"X-s1".
            // Keys such as caisseId or typeId don't match, because the quote must stand right
            // before id.
            env.preferences->setString(key, text.replace(R"("id":")", R"("id":")" + who + '-'));
        }
    }

private slots:
    // Qt Test calls init and cleanup around each data row, so no row sees what the row before it
    // stored.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void text_data() {
        QTest::addColumn<int>("ventes");
        QTest::addColumn<int>("ecritures");
        QTest::addColumn<int>("commandes");
        QTest::addColumn<int>("annulations");
        QTest::addColumn<QString>("text");
        // Declared after the text, so it is the last value of each row, although UnsentWork takes
        // it right after the cancellations.
        QTest::addColumn<int>("stocks");
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << "" << 0;
        QTest::newRow("one sale") << 1 << 0 << 0 << 0 << "1 vente de caisse n'a pas encore été envoyée." << 0;
        QTest::newRow("one write") << 0 << 1 << 0 << 0 << "1 modification n'a pas encore été envoyée." << 0;
        // Two kinds are joined by "et" and share one verb, plural here for 3 + 1 items.
        QTest::newRow("both") << 3 << 1 << 0 << 0
                              << "3 ventes de caisse et 1 modification n'ont pas encore été envoyées." << 0;
        QTest::newRow("writes") << 0 << 2 << 0 << 0 << "2 modifications n'ont pas encore été envoyées." << 0;
        QTest::newRow("one open order")
            << 0 << 0 << 1 << 0 << "1 commande en cours n'est pas encore encaissée." << 0;
        // Open orders are not waiting to be sent but to be paid, so they get a sentence of their
        // own after the unsent work.
        QTest::newRow("sale and open orders") << 1 << 0 << 2 << 0
                                              << "1 vente de caisse n'a pas encore été envoyée. 2 commandes "
                                                 "en cours ne sont pas encore encaissées."
                                              << 0;
        QTest::newRow("one cancellation")
            << 0 << 0 << 0 << 1 << "1 annulation de vente n'a pas encore été envoyée." << 0;
        // With three kinds a comma comes before the final "et", and the cancellations stand
        // between the sales and the writes.
        QTest::newRow("sales, a cancellation and a write")
            << 2 << 1 << 0 << 1
            << "2 ventes de caisse, 1 annulation de vente et 1 modification n'ont pas encore été envoyées."
            << 0;
        QTest::newRow("one stock change")
            << 0 << 0 << 0 << 0 << "1 mise à jour de stock n'a pas encore été envoyée." << 1;
        QTest::newRow("a sale and stock changes")
            << 1 << 0 << 0 << 0
            << "1 vente de caisse et 2 mises à jour de stock n'ont pas encore été envoyées." << 2;
    }
    void text() {
        QFETCH(int, ventes);
        QFETCH(int, ecritures);
        QFETCH(int, commandes);
        QFETCH(int, annulations);
        QFETCH(QString, text);
        QFETCH(int, stocks);
        // The values are matched to the fields by position: sales, writes, open orders,
        // cancellations, stock changes.
        QCOMPARE(sign_out::unsentText({ventes, ecritures, commandes, annulations, stocks}), text);
    }

    // A write whose sending went without an answer may be on the backend
    // already: never said not sent.
    void textOfWritesMaybeReceived_data() {
        QTest::addColumn<int>("ventes");
        QTest::addColumn<int>("ecritures");
        // A part of the writes, not an addition to them: 3 writes with 2 uncertain give 1 not sent
        // and 2 perhaps not sent.
        QTest::addColumn<int>("incertaines");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 0 << 1 << 1 << "1 modification n'a peut-être pas encore été envoyée.";
        QTest::newRow("some of the writes")
            << 0 << 3 << 2
            << "1 modification n'a pas encore été envoyée. 2 modifications n'ont peut-être pas encore été "
               "envoyées.";
        // The one write is uncertain, which leaves 1 - 1 = 0 for the first sentence: it speaks of
        // the sale alone.
        QTest::newRow("a sale and one")
            << 1 << 1 << 1
            << "1 vente de caisse n'a pas encore été envoyée. 1 modification n'a peut-être pas encore été "
               "envoyée.";
    }
    void textOfWritesMaybeReceived() {
        QFETCH(int, ventes);
        QFETCH(int, ecritures);
        QFETCH(int, incertaines);
        // The fields not given here keep their defaults; the uncertain count is then set by name.
        sign_out::UnsentWork work{ventes, ecritures};
        work.incertaines = incertaines;
        QTEST(sign_out::unsentText(work), "text");
    }

    void heldText() {
        // Singular, plural, then the count. "devis" is the same in both forms, so the plural rule
        // shows in the other two kinds.
        const sign_out::HeldKind devis{"devis", "devis", 3};
        const sign_out::HeldKind ventes{"vente du jour", "ventes du jour", 8};
        const sign_out::HeldKind reservation{"réservation avec personnel, prestataires ou billetterie",
                                             "réservations avec personnel, prestataires ou billetterie", 1};
        QCOMPARE(sign_out::heldText({}), "");
        QCOMPARE(sign_out::heldText({devis}), "3 devis");
        // The kinds keep the order they are given in, and a count of 1 takes the singular.
        QCOMPARE(sign_out::heldText({reservation, ventes, devis}),
                 "1 réservation avec personnel, prestataires ou billetterie, 8 ventes du jour et 3 devis");
    }

    // What the question counts by kind: a reservation once whatever its lists,
    // today's sales only, empty lists not at all.
    void countsTheHeldRecords() {
        // Computed at run time because a sale counts by its day; a fixed date would stop counting
        // the day after.
        const QString today = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // r1 has two staff members and a ticket sale but counts once; r2 adds the second
        // reservation through its providers. The empty expense list of r3 adds nothing.
        env.preferences->setString("personnel_r1", R"([{"id":"1"},{"id":"2"}])");
        env.preferences->setString("billetterie_ventes_r1", R"([{"id":"t1"}])");
        env.preferences->setString("prestataires_r2", R"([{"id":"3"}])");
        env.preferences->setString("depenses_r3", "[]");
        // One of these two sales is from 2020 and is left out.
        env.preferences->setString("pos_ventes_bar",
                                   QString(R"([{"id":"v1","createdAt":"%1"},)"
                                           R"({"id":"v2","createdAt":"2020-01-01T10:00:00.000"}])")
                                       .arg(today));
        // The key without a till suffix is counted too, so today's sales come to 1 + 1 = 2.
        env.preferences->setString("pos_ventes", QString(R"([{"id":"v3","createdAt":"%1"}])").arg(today));
        env.preferences->setString("devis_list", R"([{"id":"d1"},{"id":"d2"}])");
        // Text that can't be parsed must neither stop the count nor appear in it.
        env.preferences->setString("incidents_all", "pas du JSON");
        // The lists are compared in order, so the sequence of the kinds is checked along with
        // their numbers.
        QCOMPARE(sign_out::heldRecords(),
                 (QList<sign_out::HeldKind>{{"réservation avec personnel, prestataires ou billetterie",
                                             "réservations avec personnel, prestataires ou billetterie", 2},
                                            {"vente du jour", "ventes du jour", 2},
                                            {"devis", "devis", 2}}));
    }

    // The till the device creates by itself, the first time the tills are read,
    // is not the account's: only the tills it created are counted.
    void countsOnlyTheTillsCreated() {
        // Reading the tills is what creates the default one, so this has to run before the count
        // that must ignore it.
        QCOMPARE(pos_models::loadCaisses().size(), 1); // "Caisse principale", made by the device
        QCOMPARE(sign_out::heldRecords(), QList<sign_out::HeldKind>{});
        pos_models::saveCaisses(pos_models::loadCaisses() << Caisse{"bar", "Bar", "2026-12-16T08:00:00.000"});
        QCOMPARE(sign_out::heldRecords(), (QList<sign_out::HeldKind>{{"caisse", "caisses", 1}}));
        // One till stored and one counted: the count is not simply the number of tills less one.
        pos_models::saveCaisses({{"bar", "Bar", "2026-12-16T08:00:00.000"}}); // the default one deleted
        QCOMPARE(sign_out::heldRecords(), (QList<sign_out::HeldKind>{{"caisse", "caisses", 1}}));
    }

    // A cancelled sale whose reversal waits is a cancellation, not a sale.
    void countsTheCancellationsApart() {
        unsentWork();
        Vente annulee = pos_fixtures::vente("v2");
        annulee.annule = true;
        // Marked as already sent, so it is not one of the unsent sales; what waits is its
        // reversal.
        annulee.synced = true;
        pos_models::ajouterVente("c1", annulee);
        // The sale and the two writes of unsentWork, no open order, and the one cancellation added
        // here.
        QCOMPARE(await(sign_out::unsentWork(providers())), (sign_out::UnsentWork{1, 2, 0, 1}));
    }

    // Every till's open orders are counted, those stored but not read back yet
    // too: the sign-out sets them all aside. An order without a line is none.
    void countsTheOpenOrders_data() {
        QTest::addColumn<bool>("readBack");
        QTest::newRow("in memory") << true;
        QTest::newRow("stored only") << false;
    }
    void countsTheOpenOrders() {
        QFETCH(bool, readBack);
        PosSessions& tills = PosSessions::instance();
        openTwoOrders();
        tills.ouvrir({"c2", "Terrasse", "2025-03-01T09:00:00.000"}); // nothing in its cart
        tills.changed();
        // The save comes after a delay. Without this wait the stored-only row would read the key
        // below before it exists.
        QTRY_VERIFY(env.preferences->getString("pos_sessions_en_cours"));
        if (!readBack) { // as after a restart, before the till is opened
            // Copied before the reset and put back after it, so the orders are in the store while
            // the tills in memory start afresh.
            const QString stored = *env.preferences->getString("pos_sessions_en_cours");
            tills.resetForNewProcess();
            env.preferences->setString("pos_sessions_en_cours", stored);
        }
        QCOMPARE(await(sign_out::unsentWork(providers())), (sign_out::UnsentWork{0, 0, 2}));
        await(sign_out::signOut());
        // The orders now belong to the closed session, so the next reader of the device must find
        // nothing pending.
        QCOMPARE(await(sign_out::unsentWork(providers())), sign_out::UnsentWork{});
    }

    // Every record that exists only on this device is set aside for its
    // account by a sign-out (or another account's sign-in after an expiry),
    // read by no other account, and given back whole to its own; erasing
    // takes it and its photo for good.
    void keptForItsAccount_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // keptForItsAccount chooses its steps from these words (a start with "expiry", an end with
        // "same back", equality with "erase"), so renaming a path changes what its rows test.
        for (const char* path : {"same account back", "another account between", "erase", "expiry, same back",
                                 "expiry, another account between"}) {
            for (const HeldRecord& record : kHeldRecords)
                QTest::addRow("%s: %s", path, record.kind)
                    << path << record.kind << record.key << record.text;
            // The text stays empty for orders and photos because write builds them itself.
            QTest::addRow("%s: commandes", path) << path << "commandes"
                                                 << "pos_sessions_en_cours"
                                                 << "";
            QTest::addRow("%s: photo", path) << path << "photo"
                                             << "incidents_all"
                                             << "";
        }
    }
    void keptForItsAccount() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // init has already started the fixture with its default session. It is restarted signed
        // out so that the records are written under a login chosen here.
        f.stop();
        f.start({.signedIn = false});
        signInAs(kAwa);
        write(kind, key, text, "Awa");
        const QString awas = shown(kind, key);
        // Guards the comparisons that follow: had nothing been written or read, comparing empty
        // with empty would pass.
        QVERIFY(awas.contains("Awa"));
        // Noted now, since after an erase the incidents that hold these paths can no longer be
        // listed.
        QStringList photos; // Awa's files
        if (kind == "photo")
            for (const IncidentItem& incident : await(terrain_screen::_loadIncidents()))
                photos << incident.photoPath.value_or(QString());
        // Looks in three places, the stored text, the counts shown at sign-out and the till
        // sessions in memory, as a record could be gone from one and linger in another.
        const auto nothingOfAwa = [&] {
            QVERIFY(shown(kind, key).isEmpty() || shown(kind, key) == "|");
            QVERIFY(sign_out::heldRecords().isEmpty());
            QCOMPARE(PosSessions::instance().commandesEnCours(), 0);
        };

        if (path.startsWith("expiry")) {
            // An expired session clears the tokens without a sign-out, so at this point nothing
            // has been set aside yet.
            await(TokenStorage::clear(session::ClearMode::HoldDeviceLists));
            QCOMPARE(shown(kind, key), awas); // waits in place for the session's next start
        } else {
            await(sign_out::signOut(path == "erase"));
            nothingOfAwa();
        }
        // Both forms are needed: "same account back" does not end with "same back".
        if (path.endsWith("same back") || path == "same account back") {
            signInAs(kAwa);
            QCOMPARE(shown(kind, key), awas);
            for (const QString& photo : photos)
                QVERIFY(QFile::exists(photo));
            return;
        }

        // Another account sees none of it; its own record of the kind is its alone.
        signInAs(kMoussa);
        nothingOfAwa();
        // Written under the very key the first account used, so a copy held for that account would
        // be damaged if the two were not kept apart.
        write(kind, key, text, "Moussa");
        const QString moussas = shown(kind, key);
        await(sign_out::signOut());

        signInAs(kAwa);
        if (path == "erase")
            nothingOfAwa();
        else
            QCOMPARE(shown(kind, key), awas);
        // Checked on disk as well as through the incidents: the files outlive two sign-outs and
        // another account's session, and go with an erase.
        for (const QString& photo : photos)
            QCOMPARE(QFile::exists(photo), path != "erase");
        // The same check in the other direction. On the erase path it also shows that erasing one
        // account leaves the other's record whole.
        await(sign_out::signOut());
        signInAs(kMoussa);
        QCOMPARE(shown(kind, key), moussas);
    }

    void countsAndSendsTheUnsentWork() {
        unsentWork();
        QCOMPARE(await(sign_out::unsentWork(providers())), (sign_out::UnsentWork{1, 2}));

        // Offline nothing leaves, and nothing is lost.
        env.connectivity->setOffline(true);
        // The ledger drops requests on top of the device being offline, so the sale can't get
        // through either way.
        f.backend().dropNext(kLedger, -1);
        QCOMPARE(await(sign_out::sendUnsentWork(providers())), (sign_out::UnsentWork{1, 2}));
        // Counts requests issued, not those received: offline, the queued writes are not even
        // tried.
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);

        env.connectivity->setOffline(false);
        f.backend().clearFaults();
        // Forgets the earlier attempts, so that the 2 and the 1 below mean each item was posted
        // once by this second sending.
        f.backend().clearRequests();
        // The value returned is what still waits after the sending, hence zero on both counts.
        QCOMPARE(await(sign_out::sendUnsentWork(providers())), (sign_out::UnsentWork{0, 0}));
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QCOMPARE(f.backend().count(kLedger, "POST"), 1);
    }

    void signOutEndsTheSessionEverywhere_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("online") << "online";
        QTest::newRow("unreachable") << "drop";
        QTest::newRow("refuses") << "500";
    }
    void signOutEndsTheSessionEverywhere() {
        QFETCH(QString, backend);
        // Read before the sign-out removes it; it is compared with the logout request and then
        // tried on the backend.
        const QString token = env.credentials->peek("access_token").value();
        env.preferences->setBool("app_theme_dark", false);
        env.preferences->setBool("stay_connected", true);
        // Unlike the two settings above, this belongs to the account and must be gone from the
        // keys listed at the end.
        env.preferences->setString("current_employee_role", "caissier");
        PosSessions::instance().ouvrir({"c1", "Bar", "2025-03-01T09:00:00.000"});
        PosSessions::instance().changed();
        // One row gets no answer and the other an error. In both, the local checks below stay the
        // same, as a failed logout request must not keep the session open on the device.
        if (backend == "drop")
            f.backend().dropNext("/auth/logout");
        else if (backend == "500")
            f.backend().failNext(500, "/auth/logout");

        await(sign_out::signOut());

        // value(0) gives an empty request if none was sent, so the test fails on the token instead
        // of reading past the end of the list.
        const FakeRequest logout = f.backend().requestsTo("/auth/logout", "POST").value(0);
        // The request has to carry the token of the session it ends, so it must be prepared before
        // the credentials are cleared.
        QCOMPARE(logout.bearer(), token);
        QCOMPARE(logout.jsonObject(), QJsonObject());
        QCOMPARE(logout.body, QByteArray("{}"));
        QVERIFY(!env.credentials->peek("access_token"));
        QVERIFY(!env.credentials->peek("refresh_token"));
        QStringList kept = env.preferences->keys();
        // Keys under this prefix are left out of the comparison; what remains is what the next
        // user of the device would find in the plain keys.
        kept.removeIf([](const QString& key) { return key.startsWith("compte/"); });
        kept.sort();
        QCOMPARE(kept, (QStringList{"app_theme_dark", "session_sans_compte", "stay_connected"}));
        QVERIFY(PosSessions::instance().sessions().isEmpty());
        // Checked for this row alone, since in the other two the backend never completed the
        // logout.
        if (backend == "online")
            QVERIFY(!f.backend().acceptsToken(token));
    }
};

// Provides the program's main. The class with Q_OBJECT lives in this source file, so its generated
// moc code has to be included below it.
QTEST_MAIN(TstSignOut)
#include "tst_sign_out.moc"
