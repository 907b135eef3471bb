#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "support/api_fixture.h"
#include "support/fake_admin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::failureOf;

// The fake administration answers a write as a backend would: a write of an
// account or a setting it does not hold carries nothing out, and says so.
class TstFakeAdminUnknownIds : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeAdmin> admin;

private slots:
    void init() {
        QVERIFY(api.start());
        admin = std::make_unique<FakeAdmin>(*api.backend);
        admin->state().users = {QJsonObject{{"id", "u1"}, {"firstName", "Awa"}, {"isActive", true}}};
        admin->state().settings = {QJsonObject{{"key", "maintenance"}, {"value", "false"}}};
    }
    void cleanup() {
        admin.reset();
        api.stop();
    }

    // Found: both answer 200 {"ok": true} and change nothing, so a client
    // writing to a wrong id is told it succeeded; a real backend answers 404.
    void aWriteOfAnUnknownRecordIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("account") << QStringLiteral("/admin/users/u404/active")
                                 << QJsonObject{{"active", false}};
        QTest::newRow("setting") << QStringLiteral("/admin/settings/inconnu") << QJsonObject{{"value", "1"}};
    }
    void aWriteOfAnUnknownRecordIsRefused() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const std::exception_ptr failure = failureOf(apiClient().patch(path, body));
        QVERIFY2(failure, "a write of a record the backend does not hold is answered as carried out");
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 404);
        } catch (...) {
            QFAIL("not an answer of the backend");
        }
    }
};

QTEST_MAIN(TstFakeAdminUnknownIds)
#include "tst_fake_admin_unknown_ids.moc"
