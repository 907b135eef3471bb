#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "core/session/session_providers.h"
#include "platform/credential_store.h"
#include "platform/fallback_credential_store.h"
#include "platform/preference_store.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using testenv::await;

class TstTokenStorage : public QObject {
    Q_OBJECT

    testenv::Platform env;

private slots:
    void init() { env = testenv::installMemoryPlatform(); }

    void saveAndRead() {
        QVERIFY(!await(TokenStorage::getAccess()));
        QVERIFY(!await(TokenStorage::getRefresh()));
        await(TokenStorage::save("acces", ""));
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("acces"));
        QCOMPARE(await(TokenStorage::getRefresh()), std::optional<QString>(""));
    }

    // Clearing keeps exactly three preferences, removes every token (the stash
    // included) and tells the in-memory holders.
    void clearEndsTheSession() {
        PreferenceStore& prefs = *env.preferences;
        prefs.setBool("app_theme_dark", false);
        prefs.setBool("stay_connected", true);
        prefs.setBool("onboarding_premiers_pas_masque", true);
        prefs.setString("apicache_/event/espaces", "[]");
        prefs.setString("offline_write_queue", "[]");
        prefs.setString("current_employee_role", "caissier");
        prefs.setStringList("pos_tables", {"1"});
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        await(ImpersonationNotifier::instance().start("imp-acces", "Awa Koné"));
        QVERIFY(env.credentials->peek("admin_stash_access"));

        QSignalSpy cleared(&SessionEvents::instance(), &SessionEvents::sessionCleared);
        QSignalSpy renamed(&ImpersonationNotifier::instance(), &ImpersonationNotifier::changed);
        await(TokenStorage::clear());

        QStringList kept = prefs.keys();
        kept.sort();
        QCOMPARE(kept, (QStringList{"app_theme_dark", "onboarding_premiers_pas_masque", "session_sans_compte",
                                    "stay_connected"}));
        QCOMPARE(prefs.getBool("app_theme_dark"), std::optional<bool>(false));
        for (const char* key : {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh"})
            QVERIFY2(!env.credentials->peek(key), key);
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(renamed.count(), 1);
        QVERIFY(!ImpersonationNotifier::instance().name());
    }

    // With the keychain locked after the administrator signed in, viewing as a user keeps the
    // administrator's tokens aside in memory, and leaving gives them back; the keychain keeps
    // only what it held before.
    void impersonationWithLockedKeychainKeepsTheAdministratorsTokens() {
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        env.credentials->failWrites = true;
        await(ImpersonationNotifier::instance().start("imp-acces", "Awa Koné"));
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("imp-acces"));
        QCOMPARE(await(TokenStorage::getRefresh()), std::optional<QString>(""));
        QVERIFY(await(ImpersonationService::active()));
        QVERIFY(!env.credentials->peek("admin_stash_access"));
        QCOMPARE(env.credentials->peek("access_token"), std::optional<QString>("admin-acces"));

        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("admin-acces"));
        QCOMPARE(await(TokenStorage::getRefresh()), std::optional<QString>("admin-refresh"));
        QVERIFY(!await(ImpersonationService::active()));
        QVERIFY(!ImpersonationNotifier::instance().name());

        // Signing out with the keychain locked ends the session in memory, and clearing keeps the
        // note of the keychain's leftover entries, so the next start removes them.
        await(TokenStorage::clear());
        QCOMPARE(await(TokenStorage::getAccess()), std::nullopt);
        const QStringList kept = env.preferences->keys();
        QVERIFY(kept.contains(FallbackCredentialStore::kLeftoversPreference));
        QVERIFY(env.preferences->getStringList(FallbackCredentialStore::kLeftoversPreference)
                    .value_or(QStringList())
                    .contains("access_token"));
    }

    // Screens watching the impersonated name are told of each start and stop.
    void impersonationProviderFollowsTheNotifier() {
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        QObject screen;
        QList<std::optional<QString>> seen;
        providers().listen(
            impersonationProvider, &screen,
            [&](const AsyncValue<std::optional<QString>>& v) { seen << v.valueOr(std::nullopt); },
            {.fireImmediately = true});
        await(ImpersonationNotifier::instance().start("imp-acces", "Awa Koné"));
        await(ImpersonationNotifier::instance().stop());
        QCOMPARE(seen,
                 (QList<std::optional<QString>>{std::nullopt, QStringLiteral("Awa Koné"), std::nullopt}));
        QCOMPARE(await(TokenStorage::getAccess()), std::optional<QString>("admin-acces"));
        QCOMPARE(providers().read(apiClientProvider), &apiClient());
    }
};

QTEST_GUILESS_MAIN(TstTokenStorage)
#include "tst_token_storage.moc"
