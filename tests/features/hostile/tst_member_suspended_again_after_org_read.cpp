#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "features/admin/admin_api.h"
#include "support/api_fixture.h"
#include "support/fake_admin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using testenv::await;
using testenv::failureOf;

// An organisation's detail lists its members, each with its account's state
// ("memberships": [{"user": {"id"}, "isActive"}]); the administrator suspends
// a member from there.
class TstMemberSuspendedAgainAfterOrgRead : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeAdmin> admin;

    // Another administrator's device sets the account's state.
    void setActiveElsewhere(bool active) {
        FakeAdmin::State& s = admin->state();
        QJsonObject user = s.users[0].toObject();
        user["isActive"] = active;
        s.users[0] = user;
        QJsonObject detail = s.details.value(QStringLiteral("o1"));
        QJsonArray memberships = detail.value("memberships").toArray();
        QJsonObject member = memberships[0].toObject();
        member["isActive"] = active;
        memberships[0] = member;
        detail["memberships"] = memberships;
        s.details.insert(QStringLiteral("o1"), detail);
    }
    // Moussa's state as the screen reads it: the organisation's detail, or
    // the search of the users' screen.
    bool shownActive(bool byDetail) {
        if (!byDetail) {
            const QJsonValue users =
                await(apiClient().get(QStringLiteral("/admin/users"), {{"q", "Moussa"}}));
            return users.toArray().first().toObject().value("isActive").toBool();
        }
        const QJsonValue detail = await(apiClient().get(QStringLiteral("/admin/organizations/o1")));
        return detail.toObject().value("memberships").toArray().first().toObject().value("isActive").toBool();
    }

private slots:
    void init() {
        QVERIFY(api.start());
        admin = std::make_unique<FakeAdmin>(*api.backend);
        const QJsonObject moussa{{"id", "u1"}, {"firstName", "Moussa"}, {"lastName", "Traoré"}};
        QJsonObject user = moussa;
        user["isActive"] = true;
        admin->state().users = {user};
        admin->state().details.insert(
            QStringLiteral("o1"),
            QJsonObject{{"id", "o1"},
                        {"name", "Salle Awa"},
                        {"memberships", QJsonArray{QJsonObject{{"user", moussa}, {"isActive", true}}}}});
    }
    void cleanup() {
        admin.reset();
        api.stop();
    }

    // Schedule: from the organisation's detail the administrator suspends
    // Moussa ({"active": false}), carried out, its answer lost; another
    // administrator reactivates him; this device reads the organisation's
    // detail again, which shows Moussa active; the administrator suspends
    // him again. Expected: the detail showed his state, so the suspension is a
    // new action and Moussa ends suspended. Found: the detail holds the
    // account's id only as "memberships"[].user.id, so its read settles
    // nothing: the suspension goes under the first one's key, the backend
    // answers the first suspension again, the screen says "Membre suspendu"
    // and Moussa stays active.
    // The users' search (rows by "id") held: it settles the key.
    void aMemberSuspendedAgainAfterTheDetailShowedHimActiveIsSuspended_data() {
        QTest::addColumn<bool>("byDetail");
        QTest::newRow("organisation's detail") << true;
        QTest::newRow("users' search") << false;
    }
    void aMemberSuspendedAgainAfterTheDetailShowedHimActiveIsSuspended() {
        QFETCH(bool, byDetail);
        AdminApi adminApi(apiClient());
        // Suspended from the organisation's detail, or from the users' screen.
        const QString from = byDetail ? QStringLiteral("o1") : QString();
        api.backend->loseAnswerNext(QStringLiteral("/admin/users/u1/active"));
        QVERIFY(uncertainWrite(failureOf(adminApi.setActive(QStringLiteral("u1"), false, from))));
        QVERIFY(!shownActive(byDetail));

        setActiveElsewhere(true);
        QVERIFY(shownActive(byDetail));

        const std::exception_ptr again = failureOf(adminApi.setActive(QStringLiteral("u1"), false, from));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        QVERIFY2(!shownActive(byDetail), "told suspended, Moussa is still active");
    }
};

QTEST_MAIN(TstMemberSuspendedAgainAfterOrgRead)
#include "tst_member_suspended_again_after_org_read.moc"
