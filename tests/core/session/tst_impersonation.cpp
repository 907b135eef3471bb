/*
 * Follows an administrator who views the app as another user, through ImpersonationNotifier and
 * the credential store. start moves the administrator's tokens into the admin_stash_ entries and
 * puts the impersonated access token in their place; stop moves them back and removes the stash.
 * The tests read the store directly after each step, as the stash is what survives a restart. A
 * last group of checks sends requests through the API client to see a 401 end the impersonation.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "platform/credential_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using testenv::await;

class TstImpersonation : public QObject {
    Q_OBJECT

    testenv::Platform env;
    // One instance serves the whole process, so its name would carry over from one test to the
    // next without the stop in init.
    ImpersonationNotifier& notifier = ImpersonationNotifier::instance();

    // Reads the four entries in a fixed order, which the expected lists must follow. "-" means no
    // entry at all, while an empty text is an entry that holds nothing; the tests depend on that
    // difference.
    QStringList tokens() {
        QStringList values;
        for (const char* key : {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh"})
            values << env.credentials->peek(key).value_or("-");
        return values;
    }

private slots:
    void init() {
        // The new, empty store must be in place before stop runs: with no stash to restore, stop
        // then just clears the name an earlier test may have left.
        env = testenv::installMemoryPlatform();
        await(notifier.stop());
    }

    void startSetsTheAdministratorAside() {
        QVERIFY(!notifier.name());
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        // Created after the save and before start, so it counts one change for start and a second
        // for stop.
        QSignalSpy changed(&notifier, &ImpersonationNotifier::changed);
        await(notifier.start("imp-acces", "Awa Koné"));
        QCOMPARE(notifier.name(), std::optional<QString>("Awa Koné"));
        QCOMPARE(changed.count(), 1);
        // The impersonated session carries no refresh token: it is never renewed
        // with the administrator's.
        QCOMPARE(tokens(), (QStringList{"imp-acces", "", "admin-acces", "admin-refresh"}));
        QCOMPARE(env.credentials->peek("admin_stash_name"), std::optional<QString>("Awa Koné"));

        // Puts the saved pair back in the normal entries and removes the stash, its name included,
        // so that a later start finds no stash.
        await(notifier.stop());
        QVERIFY(!notifier.name());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(tokens(), (QStringList{"admin-acces", "admin-refresh", "-", "-"}));
        QVERIFY(!env.credentials->peek("admin_stash_name"));
    }

    // A start while a stash exists would overwrite the administrator's own tokens.
    void secondStartIsRefused() {
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        await(notifier.start("imp-1", "Awa Koné"));
        QVERIFY_THROWS_EXCEPTION(ImpersonationService::AlreadyImpersonating,
                                 await(notifier.start("imp-2", "Ali")));
        // The refusal comes before anything is written: the first impersonation's token, the stash
        // and the name are as they were.
        QCOMPARE(tokens(), (QStringList{"imp-1", "", "admin-acces", "admin-refresh"}));
        QCOMPARE(notifier.name(), std::optional<QString>("Awa Koné"));
        await(notifier.stop());
        QCOMPARE(tokens(), (QStringList{"admin-acces", "admin-refresh", "-", "-"}));
    }

    // After a restart the stash brings the name back; a session cleared while
    // it is read keeps no banner; no stash, no name.
    void restoreAfterRestart_data() {
        QTest::addColumn<QStringList>("stash"); // access, name ("-" for none)
        QTest::addColumn<bool>("clearedMeanwhile");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("stash with name")
            << QStringList{"a", "Awa Koné"} << false << std::optional<QString>("Awa Koné");
        // The stashed access token alone marks an impersonation. Without a stored name the result
        // is an optional holding an empty text, which is not the same as no impersonation.
        QTest::newRow("stash without name") << QStringList{"a", "-"} << false << std::optional<QString>("");
        // A name left without an access token does not count as a stash.
        QTest::newRow("no stash") << QStringList{"-", "Awa"} << false << std::optional<QString>();
        QTest::newRow("cleared while read") << QStringList{"a", "Awa"} << true << std::optional<QString>();
    }
    void restoreAfterRestart() {
        QFETCH(QStringList, stash);
        QFETCH(bool, clearedMeanwhile);
        QFETCH(std::optional<QString>, name);
        if (stash[0] != "-")
            await(env.credentials->write("admin_stash_access", stash[0]));
        if (stash[1] != "-")
            await(env.credentials->write("admin_stash_name", stash[1]));
        // A QCoro task starts running when it is called, up to its first suspension. The signal
        // below is therefore sent while restore is under way, and the await afterwards lets it
        // finish.
        QCoro::Task<> restoring = notifier.restore();
        if (clearedMeanwhile)
            emit SessionEvents::instance().sessionCleared();
        // A task can be moved but not copied, so it is handed over here and not used again.
        await(std::move(restoring));
        QCOMPARE(notifier.name(), name);
    }

    void clearRemovesTheWholeStash() {
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        await(notifier.start("imp", "Awa Koné"));
        // The notifier is not called directly, yet its name must be gone afterwards as well, or
        // the banner would outlast the session.
        await(TokenStorage::clear());
        for (const char* key : {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh",
                                "admin_stash_name"})
            QVERIFY2(!env.credentials->peek(key), key);
        QVERIFY(!notifier.name());
    }

    // A 401 while viewing as a user ends the impersonation: the administrator's
    // tokens are back, untouched by any renewal, and the session is not cleared.
    void refusalDuringImpersonationEndsIt() {
        FakeBackend backend;
        backend.configureApp();
        backend.setRequireAuth(true);
        backend.setCollection("/event/espaces", QJsonArray{QJsonObject{{"id", "1"}}});
        const FakeBackend::Tokens admin = backend.signIn();
        // signIn has stored tokens the backend accepts, and start sets them aside. The token put
        // in their place was not issued by the backend, so with authorization required the reads
        // are answered 401.
        await(notifier.start("jeton-perime", "Awa Koné"));
        QSignalSpy ended(&notifier, &ImpersonationNotifier::endedByRefusal);
        QSignalSpy cleared(&SessionEvents::instance(), &SessionEvents::sessionCleared);

        // Two reads at once: one renewal attempt, one end. The second is answered
        // 401 too, or given up when the end comes before its answer.
        QCoro::Task<QJsonValue> first = apiClient().get("/event/espaces");
        // Both reads are started before either is awaited, so the second is already on its way
        // when the first one's refusal ends the impersonation.
        QCoro::Task<QJsonValue> second = apiClient().get("/event/espaces");
        // Pointers, because tasks cannot be copied into the list.
        for (QCoro::Task<QJsonValue>* read : {&first, &second}) {
            try {
                await(std::move(*read));
                QFAIL("the impersonated read should fail");
            } catch (const ApiException& e) {
                QCOMPARE(e.statusCode(), 401);
                QCOMPARE(e.message(),
                         "La session consultée a pris fin : retour à votre compte administrateur.");
            } catch (const SessionMovedException&) {
                // Only the second read may be given up because the session changed under it; the
                // first has to report the 401 with the message for the administrator.
                QVERIFY(read == &second);
            }
        }
        // Two refused reads must still give one signal, or the user would be told twice.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(cleared.count(), 0);
        QVERIFY(!notifier.name());
        // The impersonated session holds an empty refresh token, so no renewal request is sent,
        // and the administrator's own refresh token is not used up.
        QCOMPARE(backend.issuedCount("/auth/refresh"), 0);
        QCOMPARE(tokens(), (QStringList{admin.access, admin.refresh, "-", "-"}));
        // The administrator's session works as before.
        QCOMPARE(await(apiClient().get("/event/espaces")).toArray().size(), 1);
    }

    // The stashed access token decides whether anything is restored; whatever else is in the stash
    // is removed either way.
    void stop_data() {
        QTest::addColumn<QStringList>("before"); // access, refresh, stashed access, stashed refresh
        QTest::addColumn<QStringList>("after");
        QTest::newRow("stashed pair")
            << QStringList{"imp", "r", "a", "r0"} << QStringList{"a", "r0", "-", "-"};
        // The refresh entry becomes empty and does not keep "r", which would pair the
        // administrator's access token with the impersonated session's refresh token.
        QTest::newRow("stash without refresh")
            << QStringList{"imp", "r", "a", "-"} << QStringList{"a", "", "-", "-"};
        QTest::newRow("no stash") << QStringList{"imp", "r", "-", "-"} << QStringList{"imp", "r", "-", "-"};
        // A stashed refresh token on its own is not restored: the current pair stays, and the
        // leftover is deleted.
        QTest::newRow("refresh only stashed")
            << QStringList{"imp", "r", "-", "r0"} << QStringList{"imp", "r", "-", "-"};
    }
    void stop() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // The same order as in tokens(), so that position i in the before and after lists means
        // the same entry.
        const char* keys[] = {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh"};
        for (int i = 0; i < 4; ++i) {
            // "-" leaves the entry unwritten, so the store has no such key, as opposed to a key
            // with an empty value.
            if (before[i] != "-")
                await(env.credentials->write(keys[i], before[i]));
        }
        await(notifier.stop());
        QCOMPARE(tokens(), after);
        QVERIFY(!notifier.name());
    }
};

QTEST_GUILESS_MAIN(TstImpersonation)
#include "tst_impersonation.moc"
