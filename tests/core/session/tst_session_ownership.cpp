/*
 * Checks what happens to the values kept on the device when a session ends and another opens. A
 * test signs awa in, queues two writes, then ends the session through TokenStorage::clear in one
 * of its modes and looks at preferences, credentials, the pending count and the requests the
 * backend received. Sessions use the distinct tokens a1, a2 and a3, so the bearer of a sent
 * request shows which session sent it.
 */
#include "core/api/token_storage.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "core/session/session_start.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"

#include <QTest>

using testenv::await;

class TstSessionOwnership : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Refers into f, so f must stay declared above it: members are initialised in declaration
    // order.
    testenv::Platform& env = f.env;

    std::shared_ptr<OfflineQueueNotifier> queue() {
        return providers().read(pendingWritesProvider.notifier());
    }

    // A session of awa@tavik.ci with two writes queued and a quote kept on the device.
    void signedInWithUnsentWork() {
        await(session::openSession("awa@tavik.ci", "a1", "r1"));
        env.preferences->setString("devis_list", R"([{"id":"d1"}])");
        env.preferences->setString("apicache_/event/espaces", "[]");
        // This one is a device setting: it is still there after the full clear and after another
        // account signs in.
        env.preferences->setBool("stay_connected", false);
        for (const char* name : {"Mariage", "Gala"})
            await(queue()->enqueue(PendingWrite::create(
                "POST", "/event/reservations", QJsonObject{{"nomEvenement", name}}, name, "reservation")));
    }
    QStringList keys() {
        // Sorted so that comparisons with a written-out list do not depend on the store's key
        // order.
        QStringList k = env.preferences->keys();
        k.sort();
        return k;
    }

private slots:
    void init() {
        f.start({.signedIn = false, .requireAuth = false});
        f.backend().setCollection("/event/reservations", {});
    }
    void cleanup() { f.stop(); }

    void signOutClearsAtOnce() {
        signedInWithUnsentWork();
        await(TokenStorage::clear(session::ClearMode::Full));
        // The account, the quote and the cached answer are all gone.
        QCOMPARE(keys(), (QStringList{"session_sans_compte", "stay_connected"}));
        QCOMPARE(providers().read(pendingCountProvider), 0);
    }

    // A session that ended on its own keeps its unsent work for its account only.
    void nextSession_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("sameAccount");
        QTest::newRow("same account, typed differently") << "  Awa@Tavik.CI " << true;
        QTest::newRow("another account") << "moussa" << false;
    }
    void nextSession() {
        QFETCH(QString, identifier);
        QFETCH(bool, sameAccount);
        signedInWithUnsentWork();
        // In this mode the token and the cached answers go, while the quote list stays and is
        // marked as held.
        await(TokenStorage::clear(session::ClearMode::HoldDeviceLists));
        QVERIFY(!env.credentials->peek("access_token"));
        QVERIFY(!env.preferences->contains("apicache_/event/espaces"));
        QVERIFY(env.preferences->contains("devis_list"));
        QVERIFY(session::deviceListsHeld());
        // Nothing is sent while no session holds the lists.
        QCOMPARE(await(queue()->synchroniser()), 0);
        QCOMPARE(f.issued().size(), 0);

        await(session::openSession(identifier, "a2", "r2"));
        QVERIFY(!session::deviceListsHeld());
        QCOMPARE(env.preferences->getString("session_account"),
                 std::optional<QString>(identifier.trimmed().toLower()));
        if (sameAccount) {
            // Polled because nothing here calls synchroniser(): opening the session for the same
            // account starts the sending.
            QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
            QTRY_COMPARE(providers().read(pendingCountProvider), 0);
            // The writes were queued under a1 but leave with the token of the session that sends
            // them.
            QCOMPARE(f.backend().lastRequest().bearer(), "a2");
            QVERIFY(env.preferences->contains("devis_list"));
        } else {
            // Awa's values are set aside for her, none of them read by this account.
            QStringList plain = keys();
            // Set-aside keys carry the account in their prefix, with the @ percent-encoded. Once
            // they are removed, a leftover devis_list would show up in the comparison.
            plain.removeIf([](const QString& key) { return key.startsWith("compte/awa%40tavik.ci/"); });
            QCOMPARE(plain, (QStringList{"session_account", "stay_connected"}));
            QCOMPARE(providers().read(pendingCountProvider), 0);
            // Even an explicit synchronisation finds nothing to send for the other account.
            QCOMPARE(await(queue()->synchroniser()), 0);
            QCOMPARE(f.issued().size(), 0);
        }
        QCOMPARE(env.credentials->peek("access_token"), std::optional<QString>("a2"));
        if (sameAccount)
            return;
        // Awa back: her quote and her writes, sent with her own token.
        await(TokenStorage::clear(session::ClearMode::SetAside));
        await(session::openSession("awa@tavik.ci", "a3", "r3"));
        QCOMPARE(env.preferences->getString("devis_list"), std::optional<QString>(R"([{"id":"d1"}])"));
        // No request had been issued before this point, so both are the writes queued at the
        // start.
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QCOMPARE(f.backend().lastRequest().bearer(), "a3");
    }
};

QTEST_MAIN(TstSessionOwnership)
#include "tst_session_ownership.moc"
