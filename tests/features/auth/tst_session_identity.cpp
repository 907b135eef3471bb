#include "auth_screen_fixture.h"
#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "core/permissions/employee_role.h"
#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/main/main_routes.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"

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

    // Another account signing in on work left unsent is asked first, with the
    // counts; the work goes only when the user says so.
    void anotherAccountIsAskedFirst_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("cleared") << true;
        QTest::newRow("cancelled") << false;
    }
    void anotherAccountIsAskedFirst() {
        QFETCH(bool, clear);
        const QString code = joinWithTwoWritesThenExpire();
        // A till sale of the member, not yet pushed.
        const auto sync = providers().read(posSyncServiceProvider);
        sync->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(pos_models::kCaisseDefautId, pos_fixtures::vente("v1"));
        QCOMPARE(sync->nombreNonSynchronisees(), 1);

        f.backend().addAccount({"awa", "demo1234", false, {{"id", "someone-else"}}});
        auto* screen = new LoginScreen;
        f.openAlone(screen);
        screen->findChild<QLineEdit*>("identifiant")->setText("awa");
        screen->findChild<QLineEdit*>("motDePasse")->setText("demo1234");
        QTest::mouseClick(screen->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
        auto* asked = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(asked);
        QCOMPARE(asked->objectName(), "donneesNonEnvoyees");
        QVERIFY(asked->findChild<QLabel*>("avertissement")
                    ->text()
                    .contains("pas encore envoyées : 2 action(s) hors-ligne et 1 vente(s) de caisse."));
        QVERIFY(f.token("access_token") == std::nullopt);
        QTest::mouseClick(asked->findChild<QPushButton*>(clear ? "confirmer" : "annuler"), Qt::LeftButton);

        if (clear) {
            QVERIFY(f.mainScreenOpened());
            QTRY_COMPARE(providers().read(pendingCountProvider), 0);
            QCOMPARE(sync->nombreNonSynchronisees(), 0);
            QTest::qWait(100);
            QCOMPARE(f.backend().count("/event/reservations", "POST"), 0);
            return;
        }
        // Cancelled: nothing of that session is stored; the member signs in and sends the work.
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(f.nav()->currentPage(), screen);
        QVERIFY(!f.token("access_token"));
        QCOMPARE(providers().read(pendingCountProvider), 2);
        QCOMPARE(sync->nombreNonSynchronisees(), 1);
        f.backend().addAccount({"moussa", "demo1234", false, {{"id", memberId(code)}, {"role", "caissier"}}});
        signIn("moussa", "demo1234");
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
    }

    // Nothing unsent: another account signs in without a question.
    void anotherAccountWithNothingUnsent() {
        const QString code = f.org().invite("Moussa", "caissier");
        auto* join = f.open(new InvitationScreen);
        f.type(join, "Code d'invitation", code);
        f.submit(join);
        QVERIFY(f.mainScreenOpened());
        sessionExpires();
        f.backend().addAccount({"awa", "demo1234", false, {{"id", "someone-else"}}});
        signIn("awa", "demo1234");
        QVERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
    }
};

QTEST_MAIN(TstSessionIdentity)
#include "tst_session_identity.moc"
