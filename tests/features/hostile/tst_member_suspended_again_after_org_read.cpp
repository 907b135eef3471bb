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

    // Another administrator's device sets the account's state: the backend
    // keeps its books, the account and each of its memberships agree.
    void setActiveElsewhere(bool active) {
        FakeAdmin::State& s = admin->state();
        QJsonObject user = s.users[0].toObject();
        user["isActive"] = active;
        s.users[0] = user;
        for (const QString& org : s.details.keys()) {
            QJsonObject detail = s.details.value(org);
            QJsonArray memberships = detail.value("memberships").toArray();
            QJsonObject member = memberships[0].toObject();
            member["isActive"] = active;
            memberships[0] = member;
            detail["memberships"] = memberships;
            s.details.insert(org, detail);
        }
    }
    // Moussa's state as the screen reads it: the organisation's detail, or
    // the search of the users' screen.
    bool shownActive(bool byDetail) { return shownActiveIn(byDetail ? QStringLiteral("o1") : QString()); }
    // ... the detail of the organisation `org`, or the search when none.
    bool shownActiveIn(const QString& org) {
        if (org.isEmpty()) {
            const QJsonValue users =
                await(apiClient().get(QStringLiteral("/admin/users"), {{"q", "Moussa"}}));
            return users.toArray().first().toObject().value("isActive").toBool();
        }
        const QJsonObject detail = await(AdminApi(apiClient()).organisation(org));
        return detail.value("memberships").toArray().first().toObject().value("isActive").toBool();
    }

private slots:
    void init() {
        QVERIFY(api.start());
        admin = std::make_unique<FakeAdmin>(*api.backend);
        const QJsonObject moussa{{"id", "u1"}, {"firstName", "Moussa"}, {"lastName", "Traoré"}};
        QJsonObject user = moussa;
        user["isActive"] = true;
        admin->state().users = {user};
        // A member of two organisations.
        for (const char* org : {"o1", "o2"})
            admin->state().details.insert(
                QString::fromLatin1(org),
                QJsonObject{{"id", org},
                            {"name", QStringLiteral("Salle %1").arg(QLatin1String(org))},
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
        api.backend->loseAnswerNext(QStringLiteral("/admin/users/u1/active"));
        QVERIFY(uncertainWrite(failureOf(adminApi.setActive(QStringLiteral("u1"), false))));
        QVERIFY(!shownActive(byDetail));

        setActiveElsewhere(true);
        QVERIFY(shownActive(byDetail));

        const std::exception_ptr again = failureOf(adminApi.setActive(QStringLiteral("u1"), false));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        QVERIFY2(!shownActive(byDetail), "told suspended, Moussa is still active");
    }

    // A suspension is one write, "/admin/users/<id>/active", whatever screen
    // it is made from. Schedule: the administrator suspends Moussa from
    // `madeFrom` (the users' search, or an organisation's detail), carried
    // out, its answer lost; another administrator reactivates him; this device
    // reads `seenIn`, which shows him active; the administrator suspends him
    // again from there. Expected: a new action, carried out: Moussa ends
    // suspended. Found: an organisation's detail settles only a suspension
    // made from that very detail; one made from the users' screen, or from his
    // other organisation's detail, keeps its key, goes again under it, the
    // backend answers the first suspension again, the screen says "Membre
    // suspendu" and Moussa stays active.
    void suspendedAgainWhereHeWasSeenActive_data() {
        QTest::addColumn<QString>("madeFrom");
        QTest::addColumn<QString>("seenIn");
        QTest::newRow("la recherche, puis le détail de son organisation")
            << QString() << QStringLiteral("o1");
        QTest::newRow("le détail d'une organisation, puis celui de l'autre")
            << QStringLiteral("o1") << QStringLiteral("o2");
        QTest::newRow("le détail de son organisation, puis la recherche")
            << QStringLiteral("o1") << QString();
    }
    void suspendedAgainWhereHeWasSeenActive() {
        QFETCH(QString, madeFrom);
        QFETCH(QString, seenIn);
        AdminApi adminApi(apiClient());
        if (!madeFrom.isEmpty())
            QVERIFY(shownActiveIn(madeFrom)); // where the administrator taps "Suspendre"
        api.backend->loseAnswerNext(QStringLiteral("/admin/users/u1/active"));
        QVERIFY(uncertainWrite(failureOf(adminApi.setActive(QStringLiteral("u1"), false))));

        setActiveElsewhere(true);
        QVERIFY(shownActiveIn(seenIn));

        const std::exception_ptr again = failureOf(adminApi.setActive(QStringLiteral("u1"), false));
        QVERIFY2(!again, qPrintable(again ? userMessage(again) : QString()));
        QVERIFY2(!shownActiveIn(seenIn), "told \"Membre suspendu\", Moussa is still active");
    }
};

QTEST_MAIN(TstMemberSuspendedAgainAfterOrgRead)
#include "tst_member_suspended_again_after_org_read.moc"
