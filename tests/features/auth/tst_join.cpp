#include "auth_screen_fixture.h"
#include "core/api/token_storage.h"
#include "core/permissions/employee_role.h"
#include "features/auth/screens/join_screen.h"
#include "features/main/main_routes.h"
#include "platform/preference_store.h"

class TstJoin : public QObject {
    Q_OBJECT

    AuthScreenFixture f;
    InvitationScreen* screen = nullptr;

    QLineEdit* code() const { return f.field(screen, "Code d'invitation"); }
    int joins() const { return f.backend().count("/event/equipe/rejoindre"); }
    std::optional<QString> storedRole() const {
        return f.env.preferences->getString(employee_model::kCurrentRoleKey);
    }

private slots:
    void init() {
        f.start(AuthScreenFixture::kSignedOut);
        main_routes::install();
        screen = f.open(new InvitationScreen);
    }
    void cleanup() { f.stop(); }

    // The code typed in lower case is sent upper-cased; the role received is
    // stored and the main screen shows that role's destinations.
    void joinsWithCode() {
        f.env.preferences->setBool("stay_connected", true);
        const QString invited = f.org().invite("Awa", "serveur");
        f.type(screen, "Code d'invitation", invited.toLower());
        QCOMPARE(code()->text(), invited);
        f.type(screen, "Téléphone (facultatif)", "  07 00 11  ");
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());

        const FakeRequest sent = f.backend().requestsTo("/event/equipe/rejoindre").first();
        QCOMPARE(sent.jsonObject(), QJsonObject({{"code", invited}, {"telephone", "07 00 11"}}));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(f.token("access_token").value().startsWith("access-"));
        QCOMPARE(storedRole().value(), QStringLiteral("serveur"));
        QCOMPARE(f.env.preferences->getBool("stay_connected"), std::optional(true));
        QTRY_COMPARE(f.tabsShown(), QStringList({"Caisse", "Commande", "Profil"}));
    }

    // A longer code stays in sight whole (upper-cased), to be refused as it is
    // rather than cut to one that may belong to someone else.
    void fieldKeepsWhatIsTyped() {
        f.type(screen, "Code d'invitation", "tav-ab12xyz");
        QCOMPARE(code()->text(), QStringLiteral("TAV-AB12XYZ"));
    }

    void malformedCodes_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("seven characters") << "TAV-AB1";
        QTest::newRow("eleven characters") << "TAV-AB12XYZ";
        QTest::newRow("no hyphen") << "TAVXAB12";
        QTest::newRow("other prefix") << "TAB-AB12";
        QTest::newRow("four spaces") << "TAV-    ";
        QTest::newRow("empty") << "";
    }
    void malformedCodes() {
        QFETCH(QString, typed);
        f.type(screen, "Code d'invitation", typed);
        f.submit(screen);
        // The refusal is shown as the submission is handled: nothing was sent.
        QCOMPARE(f.shownError(screen), QStringLiteral("Format invalide — attendu : TAV-XXXX"));
        QCOMPARE(joins(), 0);
        // Any change of the code clears the message.
        QTest::keyClick(code(), Qt::Key_End);
        QTest::keyClick(code(), typed.isEmpty() ? Qt::Key_A : Qt::Key_Backspace);
        QCOMPARE(f.shownError(screen), QString());
    }

    void roleReceived_data() {
        QTest::addColumn<QJsonValue>("role");
        QTest::addColumn<QString>("stored");
        QTest::newRow("manager") << QJsonValue("manager") << "manager";
        QTest::newRow("comptable") << QJsonValue("comptable") << "comptable";
        QTest::newRow("capitals") << QJsonValue("MANAGER") << "serveur";
        QTest::newRow("unknown") << QJsonValue("chef") << "serveur";
        QTest::newRow("missing") << QJsonValue() << "serveur";
    }
    void roleReceived() {
        QFETCH(QJsonValue, role);
        QFETCH(QString, stored);
        QJsonObject answer{{"accessToken", "acc"}};
        if (!role.isUndefined())
            answer.insert("role", role);
        f.backend().answerNext(FakeResponse::json(answer), "/event/equipe/rejoindre");
        f.type(screen, "Code d'invitation", "TAV-1234");
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());
        QCOMPARE(storedRole().value(), stored);
        QCOMPARE(f.token("refresh_token").value(), QString());
        QCOMPARE(f.backend().lastRequest().jsonObject(), QJsonObject({{"code", "TAV-1234"}}));
    }

    void failures_data() {
        QTest::addColumn<FakeResponse>("answer"); // status 0: no answer at all
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Code invalide, expiré ou désactivé.");
        const QString network = QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
        QTest::newRow("unknown code") << FakeResponse() << invalid; // the fake's own 404
        QTest::newRow("400") << FakeResponse::error(400, "Code expiré") << invalid;
        QTest::newRow("409") << FakeResponse::error(409, "Vous êtes déjà membre") << "Vous êtes déjà membre";
        // Sent without a readable answer, the join may have been carried out: said so, and the retry
        // carries the same key.
        const QString uncertain = QStringLiteral("Enregistrement incertain : vérifiez avant de recommencer");
        QTest::newRow("no network") << FakeResponse{0, {}, {}, {}} << uncertain;
        QTest::newRow("not JSON") << FakeResponse::html(200) << uncertain;
        QTest::newRow("2xx without token") << FakeResponse::json(QJsonObject{{"role", "manager"}}) << network;
    }
    // A failed join stores nothing and leaves the screen ready for another try.
    void failures() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        if (answer.status == 0)
            f.backend().dropNext("/event/equipe/rejoindre");
        else if (!answer.body.isEmpty())
            f.backend().answerNext(answer, "/event/equipe/rejoindre");
        f.type(screen, "Code d'invitation", "TAV-ZZZZ");
        f.submit(screen);
        QTRY_COMPARE(f.shownError(screen), message);
        QVERIFY(!screen->isBusy());
        QVERIFY(!f.token("access_token"));
        QVERIFY(!storedRole());
        QCOMPARE(code()->text(), QStringLiteral("TAV-ZZZZ"));
        QCOMPARE(f.nav()->depth(), 2);
    }

    // The owner signs out and a cashier joins in the same run: the cashier's
    // destinations show, not the owner's.
    void ownerThenCashierInSameRun() {
        f.backend().signIn();
        f.nav()->replaceAll(new MainScreen);
        QVERIFY(f.mainScreenOpened());
        QTRY_COMPARE(f.tabsShown().size(), 5);
        testenv::await(TokenStorage::clear());
        auto* join = new InvitationScreen;
        f.nav()->replaceAll(join);
        f.type(join, "Code d'invitation", f.org().invite("Ibrahim", "caissier"));
        f.submit(join);
        QVERIFY(f.mainScreenOpened());
        QTRY_COMPARE(f.tabsShown(), QStringList({"Caisse", "Profil"}));
    }
};

QTEST_MAIN(TstJoin)
#include "tst_join.moc"
