#include "core/api/token_storage.h"
#include "core/session/impersonation_notifier.h"
#include "platform/credential_store.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using testenv::await;

class TstImpersonation : public QObject {
    Q_OBJECT

    testenv::Platform env;
    ImpersonationNotifier& notifier = ImpersonationNotifier::instance();

    QStringList tokens() {
        QStringList values;
        for (const char* key : {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh"})
            values << env.credentials->peek(key).value_or("-");
        return values;
    }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        await(notifier.stop());
    }

    void startSetsTheAdministratorAside() {
        QVERIFY(!notifier.name());
        await(TokenStorage::save("admin-acces", "admin-refresh"));
        QSignalSpy changed(&notifier, &ImpersonationNotifier::changed);
        await(notifier.start("imp-acces", "Awa Koné"));
        QCOMPARE(notifier.name(), std::optional<QString>("Awa Koné"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tokens(), (QStringList{"imp-acces", "admin-refresh", "admin-acces", "admin-refresh"}));

        await(notifier.stop());
        QVERIFY(!notifier.name());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(tokens(), (QStringList{"admin-acces", "admin-refresh", "-", "-"}));
    }

    void stop_data() {
        QTest::addColumn<QStringList>("before"); // access, refresh, stashed access, stashed refresh
        QTest::addColumn<QStringList>("after");
        QTest::newRow("stashed pair")
            << QStringList{"imp", "r", "a", "r0"} << QStringList{"a", "r0", "-", "-"};
        QTest::newRow("stash without refresh")
            << QStringList{"imp", "r", "a", "-"} << QStringList{"a", "", "-", "-"};
        QTest::newRow("no stash") << QStringList{"imp", "r", "-", "-"} << QStringList{"imp", "r", "-", "-"};
        QTest::newRow("refresh only stashed")
            << QStringList{"imp", "r", "-", "r0"} << QStringList{"imp", "r", "-", "-"};
    }
    void stop() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const char* keys[] = {"access_token", "refresh_token", "admin_stash_access", "admin_stash_refresh"};
        for (int i = 0; i < 4; ++i) {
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
