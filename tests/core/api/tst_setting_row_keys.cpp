#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/commande_table/menu_api.h"
#include "support/api_fixture.h"
#include "support/fake_admin.h"
#include "support/fake_menu_settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

// A setting written, its answer lost, then set elsewhere and read here before
// the user sets it again: the read showed the backend's state, so the second
// setting is a new action and must be carried out.
class TstSettingRowKeys : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;
    std::unique_ptr<FakeAdmin> admin;

private slots:
    void init() {
        QVERIFY(api.start());
        admin = std::make_unique<FakeAdmin>(*backend);
    }

    void cleanup() {
        admin.reset();
        api.stop();
    }

    // Schedule: PATCH "/admin/settings/maintenance" {"value": true} lands, its
    // answer is lost (Qt's resend too); another administrator sets it back to
    // false; this device reads "/admin/settings" (its rows are named by "key",
    // not "id") and shows false; the user sets true again. Found: the read of
    // the settings never settles the key, the second setting goes under the
    // first one's key, the backend answers its first answer again: told as
    // done, "maintenance" stays false.
    void aSettingsReadSettlesTheRowsWrite() {
        const QString path = QStringLiteral("/admin/settings/maintenance");
        admin->state().settings = {QJsonObject{{"key", "maintenance"}, {"value", false}}};
        const QJsonObject on{{"value", true}};
        backend->closeUnansweredNext(path, 2);
        const std::exception_ptr lost = failureOf(apiClient().patch(path, on));
        QVERIFY(uncertainWrite(lost));
        QCOMPARE(admin->state().settings.first()["value"].toBool(), true);

        admin->state().settings = {QJsonObject{{"key", "maintenance"}, {"value", false}}}; // another admin
        const QJsonValue seen = await(apiClient().get(QStringLiteral("/admin/settings")));
        QCOMPARE(seen.toArray().first()["value"].toBool(), false);

        const std::exception_ptr again = failureOf(apiClient().patch(path, on));
        QVERIFY(!again);
        const auto sent = backend->requestsTo(path, "PATCH");
        QVERIFY(sent.first().header("Idempotency-Key") != sent.last().header("Idempotency-Key"));
        QCOMPARE(admin->state().settings.first()["value"].toBool(), true);
    }

    // Schedule: PATCH "/admin/beta-access/settings" {"enabled": true} lands,
    // its answer is lost (Qt's resend too); another administrator turns it
    // off; this device reads "/admin/beta-access", whose "settings" shows it
    // off; the user turns it on again. Found: that read does not settle the
    // key (the setting is no record of "items"), the backend replays the first
    // answer: told as done, beta access stays off.
    void theBetaAccessReadSettlesItsSettingsWrite() {
        const QString path = QStringLiteral("/admin/beta-access/settings");
        admin->state().betaEnabled = false;
        admin->state().betaItems = {QJsonObject{{"id", "b1"}, {"status", "new"}}};
        const QJsonObject on{{"enabled", true}};
        backend->closeUnansweredNext(path, 2);
        const std::exception_ptr lost = failureOf(apiClient().patch(path, on));
        QVERIFY(uncertainWrite(lost));
        QCOMPARE(admin->state().betaEnabled, true);

        admin->state().betaEnabled = false; // another admin
        const QJsonValue seen = await(apiClient().get(QStringLiteral("/admin/beta-access")));
        QCOMPARE(seen["settings"]["enabled"].toBool(), false);

        const std::exception_ptr again = failureOf(apiClient().patch(path, on));
        QVERIFY(!again);
        QCOMPARE(admin->state().betaEnabled, true);
    }

    // Schedule: space e1's loyalty setting lands, its answer lost (Qt's resend
    // too); the user turns to space e2 and reads its setting, or saves it too
    // (answered); back on e1, saves the same setting again. The space is named
    // in the body only: e2's read or write shows nothing of e1's, so this is
    // the retry of the lost one, under its key, carried out once.
    void anotherSpacesSettingLeavesTheKey_data() {
        QTest::addColumn<bool>("savedThere");
        QTest::newRow("lu") << false;
        QTest::newRow("lu et enregistré") << true;
    }
    void anotherSpacesSettingLeavesTheKey() {
        QFETCH(bool, savedThere);
        FakeMenuSettings settings(*backend);
        MenuApi menu(apiClient());
        const QString path = QStringLiteral("/event/menu/fidelite-config");
        const MenuApi::FideliteConfig e1{.espaceId = "e1", .active = true, .seuil = 5};
        backend->closeUnansweredNext(path, 2);
        QVERIFY(uncertainWrite(failureOf(menu.setFideliteConfig(e1))));

        await(menu.fideliteConfig(QStringLiteral("e2")));
        if (savedThere)
            await(menu.setFideliteConfig({.espaceId = "e2", .active = true, .seuil = 5}));

        QVERIFY(!failureOf(menu.setFideliteConfig(e1)));
        QList<QByteArray> keys;
        for (const FakeRequest& sent : backend->requestsTo(path, "PUT"))
            if (sent.jsonObject()["espaceId"] == QStringLiteral("e1"))
                keys << sent.header("Idempotency-Key");
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys.last(), keys.first());
        QCOMPARE(settings.config(QStringLiteral("fidelite"), QStringLiteral("e1"))["seuil"].toInt(), 5);
    }
};

QTEST_MAIN(TstSettingRowKeys)
#include "tst_setting_row_keys.moc"
