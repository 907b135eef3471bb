#include "../profile/open_orders.h"
#include "auth_screen_fixture.h"
#include "core/api/api_client.h"
#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/offline/offline_queue.h"
#include "core/permissions/employee_role.h"
#include "features/auth/screens/join_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/main/main_routes.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "platform/preference_store.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_theme.h"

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
    // The backend refuses the renewal: the session ends on its own. The read
    // fails either way: refused (401) when it met the refusal itself, given up
    // when a read of the main screen met it first and the session moved under it.
    void sessionExpires() {
        f.backend().expireAccessTokens();
        f.backend().revokeRefreshTokens();
        QVERIFY_THROWS_EXCEPTION(std::exception, await(apiClient().get("/event/equipe")));
        QTRY_VERIFY(!f.token("access_token"));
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
    // counts; going on sets the work aside for its account, unseen and unsent
    // until that account is back.
    void anotherAccountIsAskedFirst_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("set aside") << true;
        QTest::newRow("cancelled") << false;
    }
    void anotherAccountIsAskedFirst() {
        QFETCH(bool, clear);
        const QString code = joinWithTwoWritesThenExpire();
        // A till sale of the member, not yet pushed, a pushed one cancelled
        // whose reversal waits, and two open orders.
        const auto sync = providers().read(posSyncServiceProvider);
        sync->migrerHistoriqueSiNecessaire();
        pos_models::ajouterVente(pos_models::kCaisseDefautId, pos_fixtures::vente("v1"));
        Vente annulee = pos_fixtures::vente("v2");
        annulee.annule = true;
        annulee.synced = true;
        pos_models::ajouterVente(pos_models::kCaisseDefautId, annulee);
        QCOMPARE(sync->nombreNonSynchronisees(), 2);
        openTwoOrders();

        f.backend().addAccount({"awa", "demo1234", false, {{"id", "someone-else"}}});
        auto* screen = new LoginScreen;
        f.openAlone(screen);
        screen->findChild<QLineEdit*>("identifiant")->setText("awa");
        screen->findChild<QLineEdit*>("motDePasse")->setText("demo1234");
        QTest::mouseClick(screen->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
        auto* asked = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(asked);
        QCOMPARE(asked->objectName(), "donneesNonEnvoyees");
        const QString warning = asked->findChild<QLabel*>("avertissement")->text();
        QVERIFY2(warning.contains("pas encore envoyées ou encaissées : 2 action(s) hors-ligne, 1 vente(s) de "
                                  "caisse, 1 annulation(s) de vente et 2 commande(s) en cours."),
                 qPrintable(warning));
        QVERIFY2(warning.contains("du compte « " + isolated("invité avec le code " + code) +
                                  " », connecté avant vous"),
                 qPrintable(warning));
        QVERIFY(f.token("access_token") == std::nullopt);
        QTest::mouseClick(asked->findChild<QPushButton*>(clear ? "confirmer" : "annuler"), Qt::LeftButton);

        if (clear) {
            QVERIFY(f.mainScreenOpened());
            QTRY_COMPARE(providers().read(pendingCountProvider), 0);
            QCOMPARE(sync->nombreNonSynchronisees(), 0);
            QCOMPARE(PosSessions::instance().commandesEnCours(), 0);
            await(TokenStorage::clear(session::ClearMode::SetAside));
            testenv::runPosted(); // what the cleared queue would start is under way
            QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
        } else {
            // Cancelled: nothing of that session is stored.
            QTRY_VERIFY(!screen->isBusy());
            QCOMPARE(f.nav()->currentPage(), screen);
            QVERIFY(!f.token("access_token"));
            QCOMPARE(providers().read(pendingCountProvider), 2);
            QCOMPARE(sync->nombreNonSynchronisees(), 2);
        }
        // The member signs in: the work is back and sent.
        f.backend().addAccount({"moussa", "demo1234", false, {{"id", memberId(code)}, {"role", "caissier"}}});
        signIn("moussa", "demo1234");
        QTRY_COMPARE(f.backend().count("/event/reservations", "POST"), 2);
        QTRY_COMPARE(providers().read(pendingCountProvider), 0);
        QCOMPARE(PosSessions::instance().commandesEnCours(), 2);
    }

    // The question names the account whose work would go: its name and login,
    // as plain text, a long name cut.
    void theQuestionNamesTheAccountWhoseWorkGoes_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("named");
        // The name and the login each isolated.
        const QString login = isolated("awa@tavik.ci");
        QTest::newRow("name and login") << "Awa"
                                        << "Koné"
                                        << "« " + isolated("Awa Koné") + " (" + login + ") »";
        QTest::newRow("login alone") << ""
                                     << ""
                                     << "« " + login + " »";
        QTest::newRow("markup") << "<b>Awa</b>"
                                << ""
                                << "« " + isolated("<b>Awa</b>") + " (" + login + ") »";
        QTest::newRow("arabic") << "عائشة"
                                << "كوني"
                                << "« " + isolated("عائشة كوني") + " (" + login + ") »";
        QTest::newRow("300 characters")
            << QString(300, QChar(u'W')) << ""
            << "« " + isolated(QString(59, QChar(u'W')) + "…") + " (" + login + ") »";
    }
    void theQuestionNamesTheAccountWhoseWorkGoes() {
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, named);
        QJsonObject user{{"id", "u-awa"}};
        if (!firstName.isEmpty())
            user.insert("firstName", firstName);
        if (!lastName.isEmpty())
            user.insert("lastName", lastName);
        f.backend().addAccount({"awa@tavik.ci", "demo1234", false, user});
        signIn("awa@tavik.ci", "demo1234");
        queueTwoWrites();
        sessionExpires();

        f.backend().addAccount({"kofi", "demo1234", false, {{"id", "u-kofi"}, {"firstName", "Kofi"}}});
        auto* screen = new LoginScreen;
        f.openAlone(screen);
        screen->findChild<QLineEdit*>("identifiant")->setText("kofi");
        screen->findChild<QLineEdit*>("motDePasse")->setText("demo1234");
        QTest::mouseClick(screen->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
        auto* asked = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(asked);
        auto* warning = asked->findChild<QLabel*>("avertissement");
        QCOMPARE(warning->textFormat(), Qt::PlainText);
        QVERIFY2(warning->text().contains("du compte " + named + ", connecté avant vous"),
                 qPrintable(warning->text()));
        QVERIFY(
            warning->text().contains("connectez-vous d'abord avec " + named + " : elles seront envoyées."));
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)})
            for (const bool dark : {true, false}) {
                AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
                f.nav()->resize(size);
                QTRY_VERIFY(asked->width() <= size.width());
                testenv::saveGrab(f.nav(), QStringLiteral("session_question_%1_%2_%3.png")
                                               .arg(QString(QTest::currentDataTag()).replace(' ', '_'))
                                               .arg(size.width())
                                               .arg(dark ? "dark" : "light"));
            }
        QTest::mouseClick(asked->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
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
