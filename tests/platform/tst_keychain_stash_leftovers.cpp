#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_start.h"
#include "platform/credential_store.h"
#include "platform/fallback_credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;

// Runs of the program over one keychain that is locked for one of them: what a
// run that never reached the keychain leaves there must not reach a later session.
class TstKeychainStashLeftovers : public QObject {
    Q_OBJECT

    testenv::Platform env;
    MemoryCredentialStore* keychain = nullptr;

    static QStringList names() { return TokenStorage::credentialNames(); }
    // A new run over the same keychain entries and preferences (a new fallback in front of it).
    void restart(bool locked) {
        auto next = std::make_unique<MemoryCredentialStore>();
        for (const QString& key : names())
            if (const auto value = keychain->peek(key))
                await(next->write(key, *value));
        next->failReads = next->failWrites = locked;
        keychain = next.get();
        platform::setCredentials(std::move(next));
        env.credentials = keychain;
    }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        keychain = env.credentials;
    }

    // Run 1: an administrator views as a user and quits (the kept-aside tokens in the keychain).
    // Run 2: the keychain is locked; another account signs in (memory) and quits.
    // Run 3: the keychain answers; a third account signs in. Its session must not be a
    // "view as" whose end gives it the administrator's tokens of run 1.
    void adminTokensKeptAsideDoNotComeBackAfterALockedRun() {
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        await(ImpersonationNotifier::instance().start("imp-acces", "Awa Koné"));
        QCOMPARE(keychain->peek(ImpersonationService::kStashAccessKey),
                 std::optional<QString>("admin-acces"));

        restart(true);
        QCOMPARE(await(TokenStorage::getAccess()), std::nullopt); // the sign-in page
        await(TokenStorage::save("b-acces", "b-refresh"));
        QVERIFY(platform::credentialFallback().heldInMemory());
        QVERIFY(!await(ImpersonationService::active()));

        restart(false);
        QCOMPARE(await(TokenStorage::getAccess()), std::nullopt); // the sign-in page again
        await(TokenStorage::save("c-acces", "c-refresh"));
        QVERIFY(!await(ImpersonationService::active()));
        // Leaving that "view as" gives the device the administrator's session of run 1.
        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("c-acces"));
        QVERIFY(!keychain->peek(ImpersonationService::kStashAccessKey));
        QVERIFY(!keychain->peek(ImpersonationService::kStashRefreshKey));
    }
    // A sign-in over kept-aside tokens its run could not have removed (a keychain that was
    // locked when they were noted): the new session is no "view as", and its end keeps it.
    void aNewSessionDropsTokensKeptAside() {
        await(keychain->write(ImpersonationService::kStashAccessKey, "admin-acces"));
        await(keychain->write(ImpersonationService::kStashRefreshKey, "admin-refresh"));
        await(keychain->write(ImpersonationService::kStashNameKey, "Awa Koné"));
        await(session::openSession("c@exemple.ci", "c-acces", "c-refresh"));
        QVERIFY(!await(ImpersonationService::active()));
        for (const QString& key : names().mid(2))
            QVERIFY2(!keychain->peek(key), qPrintable(key));
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("c-acces"));
    }
    // A whole locked run over the SQLite preference store: sign-in, renewal, "view as" and back,
    // sign-out. No token's text is anywhere in the database's files.
    void noTokenReachesTheSqliteFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("preferences.sqlite");
        platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));
        keychain->failReads = keychain->failWrites = true;
        const QStringList tokens{"tok-acces-1", "tok-refresh-1", "tok-acces-2", "tok-refresh-2", "tok-imp-3"};
        QCOMPARE(await(TokenStorage::getAccess()), std::nullopt);
        await(TokenStorage::save(tokens[0], tokens[1]));
        await(TokenStorage::save(tokens[2], tokens[3]));
        await(ImpersonationNotifier::instance().start(tokens[4], "Awa Koné"));
        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>(tokens[2]));
        await(TokenStorage::clear());
        QVERIFY(platform::preferences().getStringList(FallbackCredentialStore::kLeftoversPreference));
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QString& token : tokens) {
                QVERIFY2(!bytes.contains(token.toUtf8()), qPrintable(name + ": " + token));
                QVERIFY2(!bytes.contains(
                             QByteArray(reinterpret_cast<const char*>(token.utf16()), token.size() * 2)),
                         qPrintable(name + ": " + token));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstKeychainStashLeftovers)
#include "tst_keychain_stash_leftovers.moc"
