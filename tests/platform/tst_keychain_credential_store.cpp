#include "platform/fallback_credential_store.h"
#include "platform/keychain_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts what reaches the keychain: each call to a locked one is an unlock prompt.
class CountingStore : public CredentialStore {
public:
    explicit CountingStore(CredentialStore& inner) : m_inner(inner) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++calls;
        co_return co_await m_inner.read(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++calls;
        co_await m_inner.write(key, value);
    }
    QCoro::Task<> remove(QString key) override {
        ++calls;
        co_await m_inner.remove(key);
    }
    int calls = 0;

private:
    CredentialStore& m_inner;
};

// Locks the keyring's default collection, as the system does after a while or at a screen lock.
bool lockKeyring() {
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                           QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const QDBusReply<QDBusObjectPath> collection =
        service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    if (!collection.isValid() || collection.value().path() == QLatin1String("/"))
        return false;
    const QDBusMessage locked =
        service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
    return locked.type() == QDBusMessage::ReplyMessage;
}

} // namespace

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

    // A locked keyring still holding a session: its unlock prompt, dismissed (this session has no
    // display to show it in, so each prompt fails as a dismissed one does), is a refusal at once, on
    // a read as on a removal and a write; an entry that is not there reads as absent.
    void dismissedUnlockPromptIsARefusal() {
        if (!privateKeyring())
            QSKIP("needs the private keyring session of private_keyring.sh");
        KeychainCredentialStore store(QStringLiteral("tavik-verrouille"));
        try {
            testenv::wait(store.write(QStringLiteral("access_token"), QStringLiteral("a1")));
        } catch (const CredentialException& e) {
            QSKIP(qPrintable(QStringLiteral("no keychain reachable: ") + QString::fromStdString(e.what())));
        }
        testenv::wait(store.write(QStringLiteral("refresh_token"), QStringLiteral("r1")));
        QVERIFY(lockKeyring());

        QVERIFY_THROWS_EXCEPTION(CredentialException,
                                 testenv::wait(store.read(QStringLiteral("access_token"))));
        QCOMPARE(testenv::wait(store.read(QStringLiteral("absent"))), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(CredentialException,
                                 testenv::wait(store.remove(QStringLiteral("refresh_token"))));
        QVERIFY_THROWS_EXCEPTION(CredentialException,
                                 testenv::wait(store.write(QStringLiteral("autre"), QStringLiteral("v"))));

        // The application's store: at start-up, the first refusal makes the run's memory the
        // store, said once, and the keychain is not asked (nor prompts) again.
        const testenv::Platform env = testenv::installMemoryPlatform();
        Q_UNUSED(env); // the preferences the store notes its leftovers in
        CountingStore counted(store);
        FallbackCredentialStore credentials(counted);
        QSignalSpy fell(&credentials, &FallbackCredentialStore::heldInMemoryChanged);
        QCOMPARE(testenv::wait(credentials.read(QStringLiteral("access_token"))), std::nullopt);
        QVERIFY(credentials.heldInMemory());
        QCOMPARE(fell.count(), 1);
        QCOMPARE(testenv::wait(credentials.read(QStringLiteral("refresh_token"))), std::nullopt);
        testenv::wait(credentials.write(QStringLiteral("access_token"), QStringLiteral("a2")));
        QCOMPARE(testenv::wait(credentials.read(QStringLiteral("access_token"))),
                 std::optional(QStringLiteral("a2")));
        QCOMPARE(counted.calls, 1);
        QCOMPARE(fell.count(), 1);

        // Reads asked together (the session's two tokens as the application
        // starts, a request's token) wait for the first one's prompt and share
        // its answer: one prompt, one refusal for all, every job answered.
        // A start that has no earlier refusal's leftovers to remove first.
        platform::preferences().remove(FallbackCredentialStore::kLeftoversPreference);
        CountingStore again(store);
        FallbackCredentialStore together(again);
        QSignalSpy fellTogether(&together, &FallbackCredentialStore::heldInMemoryChanged);
        auto access = together.read(QStringLiteral("access_token"));
        auto refresh = together.read(QStringLiteral("refresh_token"));
        auto accessAgain = together.read(QStringLiteral("access_token"));
        QCOMPARE(testenv::wait(std::move(access)), std::nullopt);
        QCOMPARE(testenv::wait(std::move(refresh)), std::nullopt);
        QCOMPARE(testenv::wait(std::move(accessAgain)), std::nullopt);
        QCOMPARE(again.calls, 1);
        QCOMPARE(fellTogether.count(), 1);
        testenv::wait(together.write(QStringLiteral("autre"), QStringLiteral("v")));
        QCOMPARE(testenv::wait(together.read(QStringLiteral("autre"))), std::optional(QStringLiteral("v")));
        QCOMPARE(again.calls, 1);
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
