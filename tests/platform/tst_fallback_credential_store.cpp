#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using testenv::await;

// A keychain that refuses (a locked keyring whose prompt was dismissed) leaves
// the run's credentials in memory: never written anywhere else, never mixed
// with what the keychain holds, and what it still holds is removed by the next
// run that reaches it.
class TstFallbackCredentialStore : public QObject {
    Q_OBJECT

    testenv::Platform env;
    MemoryCredentialStore* keychain = nullptr;
    std::unique_ptr<FallbackCredentialStore> store;

    // A new run of the program over the same keychain and preferences.
    void restart() { store = std::make_unique<FallbackCredentialStore>(*keychain); }
    std::optional<QStringList> leftovers() const {
        return env.preferences->getStringList(FallbackCredentialStore::kLeftoversPreference);
    }
    // No preference holds a token's text.
    void noTokenInPreferences(const QStringList& tokens) {
        for (const QString& key : env.preferences->keys())
            for (const QString& token : tokens)
                QVERIFY2(!env.preferences->getString(key).value_or(QString()).contains(token),
                         qPrintable(key));
    }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        keychain = env.credentials;
        restart();
    }
    void cleanup() { store.reset(); }

    void answeringKeychainIsUsedAsIs() {
        QSignalSpy fell(store.get(), &FallbackCredentialStore::heldInMemoryChanged);
        await(store->write("access_token", "a1"));
        QCOMPARE(keychain->peek("access_token"), std::optional<QString>("a1"));
        QCOMPARE(await(store->read("access_token")), std::optional<QString>("a1"));
        await(store->remove("access_token"));
        QVERIFY(!keychain->peek("access_token"));
        QVERIFY(!store->heldInMemory());
        QCOMPARE(fell.count(), 0);
        QVERIFY(!leftovers());
    }

    // Whichever operation meets the refusal first, the run goes on in memory.
    void refusalLeavesTheRunInMemory_data() {
        QTest::addColumn<bool>("readsRefused");
        QTest::addColumn<bool>("writesRefused");
        QTest::newRow("writes refused") << false << true;
        QTest::newRow("reads refused") << true << false;
        QTest::newRow("both refused") << true << true;
    }
    void refusalLeavesTheRunInMemory() {
        QFETCH(bool, readsRefused);
        QFETCH(bool, writesRefused);
        QSignalSpy fell(store.get(), &FallbackCredentialStore::heldInMemoryChanged);
        keychain->failReads = readsRefused;
        keychain->failWrites = writesRefused;
        if (readsRefused)
            QCOMPARE(await(store->read("access_token")), std::nullopt);
        await(store->write("access_token", "secret-a"));
        await(store->write("refresh_token", "secret-r"));
        QVERIFY(store->heldInMemory());
        QCOMPARE(fell.count(), 1);
        QCOMPARE(await(store->read("access_token")), std::optional<QString>("secret-a"));
        QCOMPARE(await(store->read("refresh_token")), std::optional<QString>("secret-r"));
        QVERIFY(!keychain->peek("access_token"));
        QVERIFY(!keychain->peek("refresh_token"));

        // Unlocked meanwhile, the keychain still gets nothing of this run.
        keychain->failReads = keychain->failWrites = false;
        await(store->write("access_token", "secret-a2"));
        QCOMPARE(await(store->read("access_token")), std::optional<QString>("secret-a2"));
        QVERIFY(!keychain->peek("access_token"));
        await(store->remove("access_token"));
        QCOMPARE(await(store->read("access_token")), std::nullopt);
        QCOMPARE(fell.count(), 1);
        noTokenInPreferences({"secret-a", "secret-r"});
    }

    // A session read from the keychain goes on when a later write is refused (a renewal), with the
    // new pair; the keychain keeps the old one, which the next run removes before its first read.
    void renewalRefusedMidSessionGoesOnInMemory() {
        await(store->write("access_token", "old-a"));
        await(store->write("refresh_token", "old-r"));
        restart();
        QCOMPARE(await(store->read("access_token")), std::optional<QString>("old-a"));
        keychain->failWrites = true;
        await(store->write("access_token", "new-a"));
        await(store->write("refresh_token", "new-r"));
        QCOMPARE(await(store->read("access_token")), std::optional<QString>("new-a"));
        QCOMPARE(await(store->read("refresh_token")), std::optional<QString>("new-r"));
        QCOMPARE(keychain->peek("access_token"), std::optional<QString>("old-a"));
        QCOMPARE(leftovers().value_or(QStringList()), (QStringList{"access_token", "refresh_token"}));
        noTokenInPreferences({"old-a", "new-a", "old-r", "new-r"});

        // The next run, the keychain open again: the old session does not come back.
        keychain->failWrites = false;
        restart();
        QCOMPARE(await(store->read("access_token")), std::nullopt);
        QVERIFY(!keychain->peek("access_token"));
        QVERIFY(!keychain->peek("refresh_token"));
        QVERIFY(!leftovers());
        QVERIFY(!store->heldInMemory());
        await(store->write("access_token", "next-a"));
        QCOMPARE(keychain->peek("access_token"), std::optional<QString>("next-a"));
    }

    // Still locked at the next start: that run is in memory too, and the names wait for a later one.
    void leftoversWaitWhileTheKeychainStaysLocked() {
        await(store->write("admin_stash_access", "admin-a"));
        keychain->failWrites = true;
        await(store->remove("admin_stash_access"));
        QCOMPARE(await(store->read("admin_stash_access")), std::nullopt);
        QCOMPARE(leftovers().value_or(QStringList()), QStringList{"admin_stash_access"});

        restart();
        await(store->write("access_token", "a"));
        QVERIFY(store->heldInMemory());
        QCOMPARE(await(store->read("admin_stash_access")), std::nullopt);
        QCOMPARE(leftovers().value_or(QStringList()), (QStringList{"admin_stash_access", "access_token"}));

        keychain->failWrites = false;
        restart();
        QCOMPARE(await(store->read("admin_stash_access")), std::nullopt);
        QVERIFY(!keychain->peek("admin_stash_access"));
        QVERIFY(!leftovers());
    }

    // The application's store is the fallback over the installed one.
    void platformStoreFallsBack() {
        keychain->failWrites = true;
        await(platform::credentials().write("access_token", "a"));
        QVERIFY(platform::credentialFallback().heldInMemory());
        QCOMPARE(await(platform::credentials().read("access_token")), std::optional<QString>("a"));
        QVERIFY(!keychain->peek("access_token"));
    }
};

QTEST_GUILESS_MAIN(TstFallbackCredentialStore)
#include "tst_fallback_credential_store.moc"
