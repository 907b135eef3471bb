#include "auth_screen_fixture.h"
#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/permissions/employee_role.h"
#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/main/main_routes.h"
#include "platform/preference_store.h"

#include <QPushButton>

using testenv::await;

// Who the device thinks signed in: the role the backend gives, and the account
// the device-held work belongs to.
class TstSessionIdentity : public QObject {
    Q_OBJECT

    AuthScreenFixture f;

    void signIn(const QString& login, const QString& password) {
        auto* screen = new LoginScreen;
        f.openAlone(screen);
        screen->findChild<QLineEdit*>("identifiant")->setText(login);
        screen->findChild<QLineEdit*>("motDePasse")->setText(password);
        QTest::mouseClick(screen->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
        QVERIFY(f.mainScreenOpened());
    }
    std::optional<QString> storedRole() const {
        return f.env.preferences->getString(employee_model::kCurrentRoleKey);
    }
    QString memberId(const QString& code) const {
        for (const QJsonValue& v : f.backend().collection("/event/equipe"))
            if (v["code"].toString() == code)
                return v["id"].toString();
        return {};
    }
    void queueTwoWrites() {
        const auto queue = providers().read(pendingWritesProvider.notifier());
        for (const char* name : {"Mariage", "Gala"})
            await(queue->enqueue(PendingWrite::create(
                "POST", "/event/reservations", QJsonObject{{"nomEvenement", name}}, name, "reservation")));
    }
    // A cashier joins with a fresh code, queues two writes, and the session
    // then ends on its own (the backend refuses the renewal). Gives the code.
    QString joinWithTwoWritesThenExpire() {
        const QString code = f.org().invite("Moussa", "caissier");
        auto* join = f.open(new InvitationScreen);
        f.type(join, "Code d'invitation", code);
        f.submit(join);
        [&] { QVERIFY(f.mainScreenOpened()); }();
        queueTwoWrites();
        sessionExpires();
        return code;
    }
    // The backend refuses the renewal: the session ends on its own.
    void sessionExpires() {
        f.backend().expireAccessTokens();
        f.backend().revokeRefreshTokens();
        QVERIFY_THROWS_EXCEPTION(ApiException, await(apiClient().get("/event/equipe")));
        QVERIFY(!f.token("access_token"));
    }

private slots:
    void init() {
        f.start(AuthScreenFixture::kSignedOut);
        main_routes::install();
        f.backend().setCollection("/event/reservations", {});
    }
    void cleanup() { f.stop(); }

    // A team member who signs in again gets the member's destinations.
    void signInStoresTheRoleOfTheAnswer_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("role"); // empty: the owner
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("cashier") << QJsonObject{{"id", "u-1"}, {"role", "caissier"}} << "caissier"
                                 << QStringList{"Caisse", "Profil"};
        QTest::newRow("no role") << QJsonObject{{"id", "u-2"}} << ""
                                 << QStringList{"Accueil", "Caisse", "Réservations", "Espaces", "Plus"};
        QTest::newRow("not a role name")
            << QJsonObject{{"id", "u-3"}, {"role", "OWNER"}} << ""
            << QStringList{"Accueil", "Caisse", "Réservations", "Espaces", "Plus"};
    }
    void signInStoresTheRoleOfTheAnswer() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, role);
        QFETCH(QStringList, tabs);
        // Left by an earlier member on this device.
        f.env.preferences->setString(employee_model::kCurrentRoleKey, "securite");
        f.backend().addAccount({"compte", "demo1234", false, user});
        signIn("compte", "demo1234");
        QCOMPARE(storedRole().value_or(QString()), role);
        QTRY_COMPARE(f.tabsShown(), tabs);
    }

    // The member joined with a single-use code; after the session expired the
    // member signs in with a password and finds the unsent work again.
    void membersWorkIsKeptAcrossAnExpiry() {
        const QString code = joinWithTwoWritesThenExpire();
        QCOMPARE(providers().read(pendingCountProvider), 2);

        f.backend().addAccount({"moussa", "demo1234", false, {{"id", memberId(code)}, {"role", "caissier"}}});
        signIn("moussa", "demo1234");
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
    }

    void anotherAccountDoesNotGetIt() {
        joinWithTwoWritesThenExpire();

        f.backend().addAccount({"awa", "demo1234", false, {{"id", "someone-else"}}});
        signIn("awa", "demo1234");
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QTest::qWait(100);
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 0);
    }
};

QTEST_MAIN(TstSessionIdentity)
#include "tst_session_identity.moc"
