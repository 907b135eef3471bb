#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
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

#include <QTest>

using testenv::await;

namespace {
const QString kLedger = QStringLiteral("/event/finance/transactions");
}

class TstSignOut : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    testenv::Platform& env = f.env;

    // Two writes queued offline and one till sale not pushed to the ledger.
    void unsentWork() {
        f.backend().setCollection("/event/reservations", {});
        f.backend().setCollection(kLedger, {});
        const auto queue = providers().read(pendingWritesProvider.notifier());
        for (const char* name : {"Mariage", "Gala"})
            await(queue->enqueue(PendingWrite::create(
                "POST", "/event/reservations", QJsonObject{{"nomEvenement", name}}, name, "reservation")));
        pos_models::saveCaisses({{"c1", "Bar", "2025-03-01T09:00:00.000"}});
        env.preferences->setBool("pos_sync_historique_migre", true);
        pos_models::saveVentesCaisse("c1", {pos_fixtures::vente("v1")});
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void text_data() {
        QTest::addColumn<int>("ventes");
        QTest::addColumn<int>("ecritures");
        QTest::addColumn<int>("commandes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0 << 0 << 0 << "";
        QTest::newRow("one sale") << 1 << 0 << 0 << "1 vente de caisse n'a pas encore été envoyée.";
        QTest::newRow("one write") << 0 << 1 << 0 << "1 modification n'a pas encore été envoyée.";
        QTest::newRow("both") << 3 << 1 << 0
                              << "3 ventes de caisse et 1 modification n'ont pas encore été envoyées.";
        QTest::newRow("writes") << 0 << 2 << 0 << "2 modifications n'ont pas encore été envoyées.";
        QTest::newRow("one open order") << 0 << 0 << 1 << "1 commande en cours n'est pas encore encaissée.";
        QTest::newRow("sale and open orders") << 1 << 0 << 2
                                              << "1 vente de caisse n'a pas encore été envoyée. 2 commandes "
                                                 "en cours ne sont pas encore encaissées.";
    }
    void text() {
        QFETCH(int, ventes);
        QFETCH(int, ecritures);
        QFETCH(int, commandes);
        QFETCH(QString, text);
        QCOMPARE(sign_out::unsentText({ventes, ecritures, commandes}), text);
    }

    // Every till's open orders are counted, those stored but not read back yet
    // too: the sign-out empties them all. An order without a line is none.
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
        QTRY_VERIFY(env.preferences->getString("pos_sessions_en_cours"));
        if (!readBack) { // as after a restart, before the till is opened
            const QString stored = *env.preferences->getString("pos_sessions_en_cours");
            tills.resetForNewProcess();
            env.preferences->setString("pos_sessions_en_cours", stored);
        }
        QCOMPARE(await(sign_out::unsentWork(providers())), (sign_out::UnsentWork{0, 0, 2}));
        await(sign_out::signOut());
        QCOMPARE(await(sign_out::unsentWork(providers())), sign_out::UnsentWork{});
    }

    void countsAndSendsTheUnsentWork() {
        unsentWork();
        QCOMPARE(await(sign_out::unsentWork(providers())), (sign_out::UnsentWork{1, 2}));

        // Offline nothing leaves, and nothing is lost.
        env.connectivity->setOffline(true);
        f.backend().dropNext(kLedger, -1);
        QCOMPARE(await(sign_out::sendUnsentWork(providers())), (sign_out::UnsentWork{1, 2}));
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 0);

        env.connectivity->setOffline(false);
        f.backend().clearFaults();
        f.backend().clearRequests();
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
        const QString token = env.credentials->peek("access_token").value();
        env.preferences->setBool("app_theme_dark", false);
        env.preferences->setBool("stay_connected", true);
        env.preferences->setString("current_employee_role", "caissier");
        PosSessions::instance().ouvrir({"c1", "Bar", "2025-03-01T09:00:00.000"});
        PosSessions::instance().changed();
        if (backend == "drop")
            f.backend().dropNext("/auth/logout");
        else if (backend == "500")
            f.backend().failNext(500, "/auth/logout");

        await(sign_out::signOut());

        const FakeRequest logout = f.backend().requestsTo("/auth/logout", "POST").value(0);
        QCOMPARE(logout.bearer(), token);
        QCOMPARE(logout.jsonObject(), QJsonObject());
        QCOMPARE(logout.body, QByteArray("{}"));
        QVERIFY(!env.credentials->peek("access_token"));
        QVERIFY(!env.credentials->peek("refresh_token"));
        QStringList kept = env.preferences->keys();
        kept.sort();
        QCOMPARE(kept, (QStringList{"app_theme_dark", "stay_connected"}));
        QVERIFY(PosSessions::instance().sessions().isEmpty());
        if (backend == "online")
            QVERIFY(!f.backend().acceptsToken(token));
    }
};

QTEST_MAIN(TstSignOut)
#include "tst_sign_out.moc"
