#include "platform/keychain_credential_store.h"
#include "support/test_env.h"

#include <QTest>

// The real keychain. Run through private_keyring.sh, it gets a D-Bus session
// and a throw-away keyring of its own; run directly, it checks only that an
// unreachable keychain fails loudly, and never touches the user's keychain.
class TstKeychainCredentialStore : public QObject {
    Q_OBJECT

    static bool privateKeyring() { return qgetenv("TAVIK_TEST_KEYRING") == "private"; }

private slots:
    void roundTrip() {
        if (!privateKeyring())
            QSKIP("needs the private keyring session of private_keyring.sh");
        KeychainCredentialStore store;
        try {
            testenv::wait(store.write(QStringLiteral("probe"), QStringLiteral("1")));
        } catch (const CredentialException& e) {
            QSKIP(qPrintable(QStringLiteral("no keychain reachable: ") + QString::fromStdString(e.what())));
        }
        QCOMPARE(testenv::wait(store.read(QStringLiteral("absent"))), std::nullopt);
        const QString token = QStringLiteral("eyJhbGciOi.été✓.sig");
        testenv::wait(store.write(QStringLiteral("access_token"), token));
        testenv::wait(store.write(QStringLiteral("refresh_token"), QStringLiteral("r1")));
        testenv::wait(store.write(QStringLiteral("refresh_token"), QStringLiteral("r2")));
        QCOMPARE(testenv::wait(store.read(QStringLiteral("access_token"))), std::optional(token));
        QCOMPARE(testenv::wait(store.read(QStringLiteral("refresh_token"))),
                 std::optional(QStringLiteral("r2")));

        // Entries of another service stay apart.
        KeychainCredentialStore other(QStringLiteral("autre-service"));
        QCOMPARE(testenv::wait(other.read(QStringLiteral("access_token"))), std::nullopt);

        testenv::wait(store.remove(QStringLiteral("access_token")));
        testenv::wait(store.remove(QStringLiteral("access_token"))); // already gone: no failure
        QCOMPARE(testenv::wait(store.read(QStringLiteral("access_token"))), std::nullopt);
        QCOMPARE(testenv::wait(store.read(QStringLiteral("refresh_token"))),
                 std::optional(QStringLiteral("r2")));
    }

    void unreachableKeychainThrows() {
        if (privateKeyring())
            QSKIP("the private session has a keychain");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavik-bus");
        KeychainCredentialStore store;
        QVERIFY_THROWS_EXCEPTION(CredentialException, testenv::wait(store.read(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(CredentialException,
                                 testenv::wait(store.write(QStringLiteral("k"), QStringLiteral("v"))));
    }
};

QTEST_GUILESS_MAIN(TstKeychainCredentialStore)
#include "tst_keychain_credential_store.moc"
