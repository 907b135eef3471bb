/*
 * Runs EquipeApi and the team providers against a fake backend and the preference store, checking
 * both the requests sent and what comes back. The fixture is started and stopped around each test,
 * and await turns an asynchronous call into its result or its exception. Collections answer by
 * path; answerNext and failNext replace a coming answer to force a failure. Invitations live on
 * both sides: the code comes from the backend, while the stored list and the notifier's state are
 * kept locally.
 */
#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/models/equipe_api.h"
#include "core/models/team_providers.h"
#include "core/providers/provider_container.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"

#include <QJsonArray>
#include <QTest>
#include <chrono>
#include <functional>

using testenv::await;

class TstEquipeApi : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void listsMembersInOrder() {
        // The id 7 is sent as a number and reads as text, and the unknown role x falls back to
        // serveur. The second member sends no role at all.
        f.backend().setCollection("/event/equipe",
                                  QJsonArray{QJsonObject{{"id", 7}, {"nom", "B"}, {"role", "x"}},
                                             QJsonObject{{"id", "a"}, {"nom", "A"}}});
        const auto membres = await(EquipeApi(apiClient()).lister());
        QCOMPARE(membres.size(), 2);
        QCOMPARE(membres[0].id, QStringLiteral("7"));
        QCOMPARE(membres[0].role, EmployeeRole::serveur);
        QCOMPARE(membres[1].nom, QStringLiteral("A"));

        // A list of something other than objects, then an object in place of the list: both are
        // format faults, not an empty team.
        f.backend().answerNext(FakeResponse::json(QJsonArray{1}), "/event/equipe");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(EquipeApi(apiClient()).lister()));
        f.backend().answerNext(FakeResponse::json(QJsonObject{}), "/event/equipe");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(EquipeApi(apiClient()).lister()));
    }

    void changesRoleAndRemoves() {
        // The slash in the id must be sent as %2F, or the path would have one segment more and
        // name another resource. The empty collection at the end shows that the backend still
        // found the member.
        f.backend().setCollection("/event/equipe",
                                  QJsonArray{QJsonObject{{"id", "m/1"}, {"role", "serveur"}}});
        await(EquipeApi(apiClient()).modifierRole("m/1", EmployeeRole::comptable));
        QCOMPARE(f.backend().lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(f.backend().lastRequest().rawPath, QStringLiteral("/api/v1/event/equipe/m%2F1"));
        QCOMPARE(f.backend().lastRequest().jsonObject(), QJsonObject({{"role", "comptable"}}));
        await(EquipeApi(apiClient()).supprimer("m/1"));
        QCOMPARE(f.backend().lastRequest().method, QByteArray("DELETE"));
        QVERIFY(f.backend().collection("/event/equipe").isEmpty());
    }

    void invitationIsStoredWithNormalisedCode() {
        f.backend().route("POST", "/event/equipe/invitations", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"code", "  tav-ab12 "}}, 201);
        });
        EquipeApi api(apiClient());
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const Invitation inv =
            await(api.creerInvitation({"Awa", EmployeeRole::serveur, "   ", "esp-1", "Salle A"}));
        // The code is trimmed and put in capitals before it is returned and stored.
        QCOMPARE(inv.code, QStringLiteral("TAV-AB12"));
        // A telephone of blanks counts as none and is not sent. The name Salle A is not sent
        // either, but is kept in the stored invitation.
        QCOMPARE(f.backend().lastRequest().jsonObject(),
                 QJsonObject({{"nom", "Awa"}, {"role", "serveur"}, {"espaceId", "esp-1"}}));
        QVERIFY(!inv.telephone);
        QVERIFY(!inv.used);
        QVERIFY(inv.createdAt >= before);
        // 2592000 seconds are 30 days of 86400.
        QCOMPARE(inv.createdAt.secsTo(inv.expiresAt), 2592000);

        // Blanks are removed at the ends alone: " 07 00 " becomes "07 00".
        await(api.creerInvitation({"Koffi", EmployeeRole::caissier, " 07 00 ", {}, {}}));
        QCOMPARE(f.backend().lastRequest().jsonObject().value("telephone"), QJsonValue("07 00"));
        const auto stored = employee_model::loadInvitations();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].code, QStringLiteral("TAV-AB12"));
        QCOMPARE(stored[0].espaceNom.value(), QStringLiteral("Salle A"));
        QCOMPARE(stored[1].telephone.value(), QStringLiteral("07 00"));
    }

    void failedInvitationStoresNothing_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("no code") << false;
    }
    void failedInvitationStoresNothing() {
        QFETCH(bool, refused);
        // The same call fails in two ways: a 422 gives an ApiException, and an answer whose code
        // is the number 12 gives a FormatError.
        if (refused)
            f.backend().failNext(422, "/event/equipe/invitations");
        else
            f.backend().answerNext(FakeResponse::json(QJsonObject{{"code", 12}}),
                                   "/event/equipe/invitations");
        try {
            await(EquipeApi(apiClient()).creerInvitation({"Awa", EmployeeRole::serveur, {}, {}, {}}));
            QFAIL("no failure");
        } catch (const ApiException&) {
            QVERIFY(refused);
        } catch (const FormatError&) {
            QVERIFY(!refused);
        }
        // The key itself must be absent; an empty list written there would fail too.
        QVERIFY(!platform::preferences().contains(employee_model::kInvitationsKey));
    }

    // The notifier's state follows the stored list; the team screen passes a telephone.
    void invitationsNotifierAddsToItsState() {
        // The provider is read to its value before the notifier is used, so the later count of 1
        // starts from a known empty list.
        const auto before = await(providers().readFuture(invitationsProvider));
        QVERIFY(before.isEmpty());
        auto notifier = providers().read(invitationsProvider.notifier());
        const Invitation inv = await(notifier->creer("Awa", EmployeeRole::receptionniste, {}, {}, "0700"));
        const auto state = providers().read(invitationsProvider);
        QCOMPARE(state.value().size(), 1);
        QCOMPARE(state.value().first().code, inv.code);
        QVERIFY(inv.code.startsWith("TAV-"));
        // The backend now lists the invited member, pending.
        const auto membres = await(providers().readFuture(equipeProvider));
        QCOMPARE(membres.size(), 1);
        QCOMPARE(membres.first().code, inv.code);
        QCOMPARE(membres.first().role, EmployeeRole::receptionniste);
        QVERIFY(!membres.first().estActif());
    }

    // Lists that cannot be read put their providers in error, without retries.
    void unreadableListsFail() {
        int retries = 0;
        // The timer counts and drops the callback, so no retry runs.
        providers().setRetryTimer(
            [&retries](std::chrono::milliseconds, std::function<void()>) { ++retries; });
        platform::preferences().setString(employee_model::kEmployeesKey, "[{\"id\":\"1\"}]");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(employeesProvider)));
        f.backend().answerNext(FakeResponse::json(QJsonObject{}), "/event/equipe");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(equipeProvider)));
        // Posted work is run before counting, so that a retry asked for there would be seen.
        testenv::runPosted();
        QCOMPARE(retries, 0);
        QCOMPARE(f.issuedCount("/event/equipe", "GET"), 1);
    }
};

QTEST_GUILESS_MAIN(TstEquipeApi)
#include "tst_equipe_api.moc"
