#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/offline/pending_write.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/fake_reservations.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kReservations = QStringLiteral("/event/reservations");
const QString kLedger = QStringLiteral("/event/finance/transactions");
const QStringList kNames{"Mariage", "Baptême", "Séminaire"};

// What each mode sends to, and how a record names the write it came from.
QString pathOf(const QString& mode) {
    return mode == "queue" ? kReservations : kLedger;
}
QString nameOf(const QString& mode, const QJsonValue& record) {
    return record.toObject().value(mode == "queue" ? "nomEvenement" : "reference").toString();
}

// The writes waiting on the device: three queued reservations, or three
// sales; none for the one ledger entry the helper posts itself.
QStringList prepare(const QString& mode) {
    if (mode == "ecriture")
        return {"Recette 1"};
    if (mode == "queue") {
        for (const QString& name : kNames)
            pending_queue::append(PendingWrite::create(
                "POST", kReservations, QJsonObject{{"nomEvenement", name}}, name, "reservation"));
        return kNames;
    }
    pos_models::saveCaisses({Caisse{"default", "Caisse principale", "2025-03-01T08:00:00.000"}});
    // Sales recorded with the sync in place: they wait for the ledger.
    platform::preferences().setBool("pos_sync_historique_migre", true);
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        ids << QString::number(n);
        pos_models::ajouterVente("default", pos_fixtures::vente(ids.last()));
    }
    return ids;
}

} // namespace

class TstReplayKilled : public QObject {
    Q_OBJECT

    // Runs the helper on the store file until it ends on its own, or until
    // `killAt` writes have reached the backend: then it is killed with SIGKILL
    // while the backend holds that write's answer back.
    void run(FakeBackend& backend, const QString& mode, const QString& file, int killAt,
             const QString& path = {}, const QByteArray& method = "POST") {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A killed helper leaves its temporary files behind: they go beside the store
        // file, in the test's own folder, which is removed after each case.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), QFileInfo(file).absolutePath());
        helper.setProcessEnvironment(env);
        helper.start(REPLAY_HELPER_PATH, {mode, file, backend.baseUrl().toString()});
        QVERIFY(helper.waitForStarted());
        if (killAt > 0) {
            QTRY_COMPARE(backend.count(path.isEmpty() ? pathOf(mode) : path, method), killAt);
            helper.kill();
            QTRY_COMPARE(helper.state(), QProcess::NotRunning);
            QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        } else {
            QTRY_COMPARE(helper.state(), QProcess::NotRunning);
            QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
            QCOMPARE(helper.exitCode(), 0);
        }
    }

private slots:
    // Killed while its values are being set aside or given back, the account
    // finds them all in one place or all in the other, never split.
    void signOutKilledLeavesOneState_data() {
        QTest::addColumn<int>("rounds");
        for (int rounds = 1; rounds <= 6; ++rounds)
            QTest::addRow("killed after %d rounds", rounds) << rounds;
    }
    void signOutKilledLeavesOneState() {
        QFETCH(int, rounds);
        testenv::installMemoryPlatform();
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        session::beginSession("awa@tavik.ci");
        constexpr int kLists = 300;
        const auto text = [](int n) { return QStringLiteral(R"([{"id":"%1","nom":"Koffi"}])").arg(n); };
        for (int n = 0; n < kLists; ++n)
            platform::preferences().setString(QStringLiteral("personnel_r%1").arg(n), text(n));
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>()); // the file is the helper's now

        QProcess helper;
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        helper.setProcessEnvironment(env);
        helper.start(REPLAY_HELPER_PATH, {"deconnexion", file, "http://127.0.0.1:9"});
        QVERIFY(helper.waitForStarted());
        QByteArray out;
        // Each round within the one limit: a round takes seconds on a busy machine.
        for (int round = 1; round <= rounds; ++round)
            QTRY_VERIFY((out += helper.readAllStandardOutput()).count('\n') >= round);
        helper.kill();
        QTRY_COMPARE(helper.state(), QProcess::NotRunning);

        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        PreferenceStore& prefs = platform::preferences();
        const QString aside = QStringLiteral("compte/awa%40tavik.ci/");
        const bool signedOut = !prefs.contains("session_account");
        for (int n = 0; n < kLists; ++n) {
            const QString key = QStringLiteral("personnel_r%1").arg(n);
            QCOMPARE(prefs.getString(signedOut ? aside + key : key), std::optional<QString>(text(n)));
            QVERIFY(!prefs.contains(signedOut ? key : aside + key));
        }
        if (!signedOut)
            QCOMPARE(prefs.getString("session_account"), std::optional<QString>("awa@tavik.ci"));
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }

    // Killed while a write is in flight (the backend has applied it, its answer
    // has not left), the replay sends that write again on the next start with
    // the same key: the backend holds exactly one record for every write.
    void oneRecordPerWrite_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("killAt");
        for (const char* mode : {"queue", "ventes"})
            for (int at = 1; at <= 3; ++at)
                QTest::addRow("%s, killed during write %d", mode, at) << QString::fromLatin1(mode) << at;
        // The user's retry after the restart: the same write, which the client keys itself.
        QTest::addRow("ecriture, killed during write 1") << "ecriture" << 1;
    }
    void oneRecordPerWrite() {
        QFETCH(QString, mode);
        QFETCH(int, killAt);
        testenv::installMemoryPlatform();
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        const QStringList expected = prepare(mode);
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>()); // the file is the helper's now

        FakeBackend backend;
        QVERIFY(backend.isListening());
        backend.setCollection(pathOf(mode), {});
        // The write to be killed in flight is applied at once; its answer waits.
        const auto holdBack = [&] {
            if (backend.count(pathOf(mode), "POST") == killAt - 1)
                backend.delayNext(60000, pathOf(mode));
        };
        holdBack();
        connect(&backend, &FakeBackend::requestReceived, this, holdBack);
        run(backend, mode, file, killAt);
        disconnect(&backend, &FakeBackend::requestReceived, this, nullptr);
        backend.clearFaults();
        run(backend, mode, file, 0);

        QStringList records;
        for (const QJsonValue& record : backend.collection(pathOf(mode)))
            records << nameOf(mode, record);
        QCOMPARE(records, expected);
        // The write killed in flight went twice, with one key.
        const QList<FakeRequest> posts = backend.requestsTo(pathOf(mode), "POST");
        QVERIFY(posts.size() > expected.size());
        QSet<QByteArray> keys;
        for (const FakeRequest& post : posts) {
            QVERIFY(!post.header("Idempotency-Key").isEmpty());
            keys.insert(post.header("Idempotency-Key"));
        }
        QCOMPARE(keys.size(), expected.size());

        // Nothing is left waiting on the device.
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        if (mode == "queue") {
            QVERIFY(pending_queue::load().isEmpty());
        } else if (mode == "ecriture") {
            for (const QString& key : platform::preferences().keys())
                QVERIFY2(!key.startsWith(ActionKey::kPrefix), qPrintable(key));
        } else {
            for (const Vente& v : pos_models::loadVentesCaisse("default"))
                QVERIFY(v.synced);
        }
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }

    // A sale's stock changes are stored with it: a program stopped right after
    // storing the sale (or its cancellation), or killed while a product's write
    // is in flight, writes each product's change once on the next start.
    void stockOnceAcrossKills_data() {
        QTest::addColumn<bool>("annulee"); // the sale's stock taken off, then the sale cancelled
        QTest::addColumn<int>("killAt");   // the stock write killed in flight; 0: none
        QTest::addColumn<int>("autre");    // Bière sold by another device between the kill and the restart
        QTest::addColumn<int>("biere");
        QTest::addColumn<int>("eau");
        QTest::newRow("arrêté après l'enregistrement de la vente") << false << 0 << 0 << 4 << 2;
        QTest::newRow("tué pendant la baisse du premier produit") << false << 1 << 0 << 4 << 2;
        QTest::newRow("tué pendant la baisse du premier produit, autre appareil")
            << false << 1 << 1 << 3 << 2;
        QTest::newRow("tué pendant la baisse du second produit") << false << 2 << 0 << 4 << 2;
        QTest::newRow("tué pendant la baisse du second produit, autre appareil") << false << 2 << 3 << 1 << 2;
        QTest::newRow("arrêté après l'enregistrement de l'annulation") << true << 0 << 0 << 6 << 3;
        QTest::newRow("tué pendant la remise en stock") << true << 1 << 0 << 6 << 3;
        QTest::newRow("tué pendant la remise en stock, autre appareil") << true << 1 << 1 << 5 << 3;
    }
    void stockOnceAcrossKills() {
        QFETCH(bool, annulee);
        QFETCH(int, killAt);
        QFETCH(int, autre);
        QFETCH(int, biere);
        QFETCH(int, eau);
        const QString produits = QStringLiteral("/event/pos/produits");
        testenv::installMemoryPlatform();
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        pos_models::saveCaisses({Caisse{"default", "Caisse principale", "2025-03-01T08:00:00.000"}});
        platform::preferences().setBool("pos_sync_historique_migre", true);
        platform::preferences().setBool("pos_migrated_default", true);
        Vente v = pos_fixtures::vente("1");
        v.lignes = {{"Bière", CategorieProduit::boisson, 1000, 2, std::nullopt, QStringLiteral("b1")},
                    {"Eau", CategorieProduit::boisson, 500, 1, std::nullopt, QStringLiteral("e1")}};
        QList<StockMaj> stock;
        for (const LigneVente& l : v.lignes)
            stock.append({.produitId = l.produitId,
                          .nomProduit = l.nomProduit,
                          .categorie = l.categorie,
                          .quantite = l.quantite,
                          .ecrit = std::nullopt,
                          .retire = annulee ? std::optional(l.quantite) : std::nullopt,
                          .rendu = std::nullopt,
                          .remis = false,
                          .introuvable = false,
                          .lu = std::nullopt,
                          .luRendu = std::nullopt,
                          .refuse = false,
                          .signale = false,
                          .nonAbouti = false});
        v.stock = stock;
        v.synced = annulee;
        v.annule = annulee;
        pos_models::ajouterVente("default", v);
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>()); // the file is the helper's now

        FakeBackend backend;
        QVERIFY(backend.isListening());
        backend.setCollection(kLedger, {});
        const auto item = [](const char* id, const char* nom, int n) {
            return QJsonObject{{"id", id},    {"nom", nom}, {"categorie", "boisson"},
                               {"prix", 500}, {"stock", n}, {"caisseId", "default"}};
        };
        backend.setCollection(produits,
                              {item("b1", "Bière", annulee ? 4 : 6), item("e1", "Eau", annulee ? 2 : 3)});
        // The write to be killed in flight is applied at once; its answer waits.
        const auto holdBack = [&] {
            if (killAt > 0 && backend.count(produits + "/", "PATCH") == killAt - 1)
                backend.delayNext(60000, produits + "/");
        };
        holdBack();
        connect(&backend, &FakeBackend::requestReceived, this, holdBack);
        if (killAt > 0)
            run(backend, "ventes", file, killAt, produits + "/", "PATCH");
        disconnect(&backend, &FakeBackend::requestReceived, this, nullptr);
        backend.clearFaults();
        if (autre > 0) {
            // Another device sells Bière: it writes the stock it reads, lowered.
            QJsonArray all = backend.collection(produits);
            QJsonObject b1 = all[0].toObject();
            b1.insert("stock", b1.value("stock").toInt() - autre);
            all[0] = b1;
            backend.setCollection(produits, all);
        }
        run(backend, "ventes", file, 0);

        QCOMPARE(backend.item(produits, "b1").value("stock").toInt(), biere);
        QCOMPARE(backend.item(produits, "e1").value("stock").toInt(), eau);
        QCOMPARE(backend.collection(kLedger).size(), 1); // the sale's entry, or its reversal
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        for (const Vente& stored : pos_models::loadVentesCaisse("default"))
            QVERIFY(!stored.stockEnAttente());
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }

    // The gate's scan whose answer was lost, or that the program was killed
    // waiting on, may have let the guest in, or the guest came in through
    // another gate (the backend's "Déjà entré" bears no time): after a
    // restart, the rescan's "Déjà entré" says so, a refusal to check, and the
    // lost scan said the entry may have been recorded. A scan answered, or
    // that never left, leaves nothing behind: the guest let in meanwhile by
    // another device is plainly refused, as is a guest this device admitted
    // before the lost scan. Each scan is a program of its own.
    void gateRescanAfterARestart_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("enteredElsewhere"); // before the first scan, or after one that never left
        QTest::addColumn<QString>("firstSaid");
        QTest::addColumn<QString>("rescan");
        const QString uncertain =
            QStringLiteral("0 Entrée peut-être enregistrée (réponse perdue) : scannez de nouveau avant de "
                           "laisser entrer");
        const QString maybe = QStringLiteral("0 Déjà entré — peut-être au scan précédent de cet appareil "
                                             "(réponse perdue) : vérifiez avant de laisser entrer");
        QTest::newRow("réponse perdue, entré par ce scan") << "lost" << false << uncertain << maybe;
        QTest::newRow("réponse perdue, entré par un autre portail") << "lost" << true << uncertain << maybe;
        QTest::newRow("tué en attente de la réponse") << "killed" << false << QString() << maybe;
        QTest::newRow("répondue") << "answered" << false << "1"
                                  << "0 Déjà entré";
        // Said as the network's failure, nothing of an entry.
        QTest::newRow("jamais partie, entré par un autre appareil") << "unreachable" << true << "0 "
                                                                    << "0 Déjà entré";
        QTest::newRow("entré plus tôt ici, puis réponse perdue")
            << "admittedThenLost" << false
            << "0 Réponse perdue : invité déjà entré par un scan précédent de cet appareil"
            << "0 Déjà entré";
    }
    void gateRescanAfterARestart() {
        QFETCH(QString, first);
        QFETCH(bool, enteredElsewhere);
        QFETCH(QString, firstSaid);
        QFETCH(QString, rescan);
        testenv::installMemoryPlatform();
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        FakeBackend backend;
        QVERIFY(backend.isListening());
        FakeReservations reservations(backend);
        const QString scanner = QStringLiteral("/event/qr/scanner");
        backend.setCollection("/event/qr/badges", QJsonArray{QJsonObject{{"id", "b1"},
                                                                         {"codeQr", "BDG_r1_0001"},
                                                                         {"nomInvite", "Awa Koné"},
                                                                         {"typeBadge", "VIP"},
                                                                         {"statut", "ACTIF"},
                                                                         {"checkedIn", false}}});
        const auto scan = [&](const QString& url) {
            QProcess helper;
            helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            helper.start(REPLAY_HELPER_PATH, {"portail", file, url});
            [&] {
                QVERIFY(helper.waitForStarted());
                QTRY_COMPARE(helper.state(), QProcess::NotRunning);
                QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
            }();
            return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        };
        const auto enterElsewhere = [&] {
            QJsonArray badges = backend.collection("/event/qr/badges");
            QJsonObject badge = badges[0].toObject();
            badge["checkedIn"] = true;
            badges[0] = badge;
            backend.setCollection("/event/qr/badges", badges);
        };
        if (first == "admittedThenLost")
            QCOMPARE(scan(backend.baseUrl().toString()), "1");
        if (enteredElsewhere && first != "unreachable")
            enterElsewhere();
        if (first == "killed") {
            backend.delayNext(60000, scanner);
            run(backend, "portail", file, 1, scanner);
            backend.clearFaults();
        } else {
            if (first != "answered" && first != "unreachable")
                backend.loseAnswerNext(scanner);
            const QString said = scan(first == "unreachable" ? QStringLiteral("http://127.0.0.1:9/api/v1")
                                                             : backend.baseUrl().toString());
            if (first == "unreachable")
                QVERIFY2(said.startsWith(firstSaid) && !said.contains(QStringLiteral("Entrée")),
                         qPrintable(said));
            else
                QCOMPARE(said, firstSaid);
        }
        if (first == "unreachable") {
            QCOMPARE(backend.count(scanner, "POST"), 0);
            enterElsewhere();
        }
        QCOMPARE(scan(backend.baseUrl().toString()), rescan);
        // The doubt is said once.
        QCOMPARE(scan(backend.baseUrl().toString()), "0 Déjà entré");
    }

    // A read's offline copy, written after the read, is on disk once the
    // program has exited, and a later read without the backend answers from it.
    void offlineCopyWrittenAtExit() {
        testenv::installMemoryPlatform();
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        const QJsonArray espaces{QJsonObject{{"id", "1"}, {"nom", "Salle Akwaba"}},
                                 QJsonObject{{"id", "2"}, {"nom", "Jardin"}}};
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        platform::preferences().setString("apicache_/event/espaces", "[]"); // an older copy
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());

        FakeBackend backend;
        QVERIFY(backend.isListening());
        backend.setCollection("/event/espaces", espaces);
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(REPLAY_HELPER_PATH, {"lire", file, backend.baseUrl().toString()});
        QVERIFY(helper.waitForStarted());
        QTRY_COMPARE(helper.state(), QProcess::NotRunning);
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("2"));

        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(file));
        ApiConfig::setBaseUrl(backend.baseUrl());
        backend.dropNext("/event/espaces");
        ApiClient client;
        QCOMPARE(testenv::await(client.getCached("/event/espaces")).toArray(), espaces);
        QCOMPARE(backend.count("/event/espaces"), 2);
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }
};

QTEST_GUILESS_MAIN(TstReplayKilled)
#include "tst_replay_killed.moc"
