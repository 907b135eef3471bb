/*
 * Fills in and submits the account creation form, then checks the requests, the stored tokens and
 * the page reached. The tests show the order a submission follows: field checks, then the sector,
 * then the terms, and only then the request. Once the account exists its tokens are stored, the
 * sector is sent with the new session and the main screen replaces the form. The helpers act
 * through AuthScreenFixture, which finds fields by their accessible names, so the labels here must
 * match those of the form exactly.
 */
#include "auth_screen_fixture.h"
#include "features/auth/screens/register_screen.h"
#include "features/legal/legal_routes.h"
#include "features/legal/screens/legal_screens.h"
#include "features/main/main_routes.h"
#include "features/profile/screens/business_activity_sector_card.h"

#include "platform/preference_store.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QPushButton>

class TstRegister : public QObject {
    Q_OBJECT

    AuthScreenFixture f;
    // A plain pointer, valid only while the form is open. After mainScreenOpened succeeds the form
    // has been replaced, so the tests read nothing more from it.
    RegisterScreen* screen = nullptr;

    // Each field is cleared before typing, so an empty argument leaves it empty. Text with an
    // accent, such as "Koné", is inserted at once, while plain ASCII goes in as key events.
    void fill(const QString& first, const QString& last, const QString& email, const QString& phone,
              const QString& password) {
        f.type(screen, "Prénom *", first);
        f.type(screen, "Nom", last);
        f.type(screen, "Email *", email);
        f.type(screen, "Téléphone (WhatsApp)", phone);
        f.type(screen, "Mot de passe *", password);
    }
    // Clicks the card as a user would. A key that no card has clicks nothing, and the form then
    // stays without a sector.
    void chooseSector(const QString& key) {
        for (SectorCard* card : screen->findChildren<SectorCard*>())
            if (card->key() == key)
                QTest::mouseClick(card, Qt::LeftButton);
    }
    // Takes the first check box found in the form, and toggles it: a second call would withdraw
    // the consent.
    void acceptTerms() { screen->findChild<QCheckBox*>()->click(); }
    // The smallest form that is accepted: last name and phone stay empty, the password has 7
    // characters for a minimum of 6.
    void completeForm() {
        fill("Awa", "", "awa@tavik.ci", "", "secret1");
        chooseSector("maquis");
        acceptTerms();
    }
    int registrations() const { return f.backend().count("/auth/register"); }

private slots:
    void init() {
        f.start(AuthScreenFixture::kSignedOut);
        // The real main and legal pages are installed here, since the tests go on to inspect the
        // tabs and the terms page.
        main_routes::install();
        legal_routes::install();
        // The form opens above a first page, so the depth is 2 while it shows, and 1 once it is
        // closed or replaced.
        screen = f.open(new RegisterScreen);
    }
    void cleanup() { f.stop(); }

    void createsAccountAndOpensMainScreen() {
        // Set to false beforehand so that the check at the end would notice creation writing true
        // over it.
        f.env.preferences->setBool("stay_connected", false);
        fill("  Awa ", " Koné ", "  Awa.Kone@Tavik.CI ", " 07 07 12 34 ", " secret ");
        chooseSector("evenementiel");
        chooseSector("restaurant");
        // Choosing a second sector replaces the first: card 1 is the restaurant, chosen last, and
        // card 2 is no longer selected.
        QCOMPARE(screen->findChildren<SectorCard*>().at(1)->isSelected(), true);
        QCOMPARE(screen->findChildren<SectorCard*>().at(2)->isSelected(), false);
        acceptTerms();
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());

        const FakeRequest sent = f.backend().requestsTo("/auth/register").first();
        // Names, email and phone lose their outer spaces, while the password keeps them. The email
        // keeps its capitals here, unlike at sign-in.
        QCOMPARE(sent.jsonObject(), QJsonObject({{"email", "Awa.Kone@Tavik.CI"},
                                                 {"password", " secret "},
                                                 {"firstName", "Awa"},
                                                 {"lastName", "Koné"},
                                                 {"phone", "07 07 12 34"}}));
        const QString access = f.token("access_token").value();
        QVERIFY(access.startsWith("access-"));
        QVERIFY(!f.token("refresh_token").value().isEmpty());
        // The sector is recorded with the new session.
        const FakeRequest sectors = f.backend().requestsTo("/organization/sectors", "PUT").first();
        QCOMPARE(sectors.jsonObject(), QJsonObject({{"sectors", QJsonArray{"restaurant"}}}));
        // The sector request carries the new access token, so it can only be sent after the
        // creation has been answered.
        QCOMPARE(sectors.bearer(), access);
        QCOMPARE(f.org().sectors, QStringList{"restaurant"});
        // Only the sign-in writes "stay_connected".
        QCOMPARE(f.env.preferences->getBool("stay_connected"), std::optional(false));
        // The new account is the organisation's own.
        QTRY_COMPARE(f.tabsShown(), QStringList({"Accueil", "Caisse", "Réservations", "Espaces", "Plus"}));
    }

    void optionalFieldsLeftOut() {
        completeForm();
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());
        const QJsonObject body = f.backend().requestsTo("/auth/register").first().jsonObject();
        // QJsonObject::keys is sorted, so the order is fixed. Empty optional fields are left out
        // of the request altogether, not sent as empty strings.
        QCOMPARE(body.keys(), QStringList({"email", "firstName", "password"}));
    }

    void fieldChecks_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("errors");
        // The expected messages are listed in the order of the fields: first name, email,
        // password.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << QStringList{"Requis", "Requis", "6 caractères minimum"};
        QTest::newRow("blank first name") << "   "
                                          << "a@b.ci"
                                          << "secret" << QStringList{"Requis"};
        QTest::newRow("no at sign") << "Awa"
                                    << "awa.tavik.ci"
                                    << "secret" << QStringList{"Email invalide"};
        QTest::newRow("no full stop") << "Awa"
                                      << "awa@tavik"
                                      << "secret" << QStringList{"Email invalide"};
        QTest::newRow("five characters") << "Awa"
                                         << "a@b.ci"
                                         << "12345" << QStringList{"6 caractères minimum"};
        // Marks how lenient the checks are: an at sign and a full stop anywhere make an email
        // acceptable, and six spaces count as six characters.
        QTest::newRow("full stop first, six spaces") << "Awa"
                                                     << ".x@y"
                                                     << "      " << QStringList{};
    }
    // Field messages stop the creation before any request.
    void fieldChecks() {
        QFETCH(QString, first);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, errors);
        fill(first, "", email, "", password);
        chooseSector("traiteur");
        acceptTerms();
        f.submit(screen);
        QCOMPARE(f.fieldErrors(screen), errors);
        // Field messages appear during the click itself, so a refused form can be counted at once.
        // An accepted one sends its request a little later and has to be waited for.
        if (errors.isEmpty())
            QTRY_COMPARE(registrations(), 1);
        else
            QCOMPARE(registrations(), 0);
    }

    void sectorThenTermsRequired() {
        fill("Awa", "", "a@b.ci", "", "secret");
        // The fields are valid, but sector and terms are both missing: the sector is asked for
        // first, and the terms only once it is chosen.
        f.submit(screen);
        QCOMPARE(f.shownError(screen), QStringLiteral("Veuillez choisir votre métier."));
        chooseSector("general");
        f.submit(screen);
        // The refusal is shown as the submission is handled: nothing was sent.
        QCOMPARE(f.shownError(screen), QStringLiteral("Veuillez accepter les conditions d'utilisation."));
        QCOMPARE(registrations(), 0);
    }

    void failures_data() {
        QTest::addColumn<FakeResponse>("answer"); // status 0: no answer at all
        QTest::addColumn<QString>("message");
        QTest::newRow("409") << FakeResponse::error(409, "Conflit")
                             << "Un compte existe déjà avec cet email. Connectez-vous.";
        // An existing account is recognised by the wording as well as by status 409: this 400
        // gives the same message.
        QTest::newRow("already exists") << FakeResponse::error(400, "Cet email existe déjà")
                                        << "Un compte existe déjà avec cet email. Connectez-vous.";
        QTest::newRow("500") << FakeResponse::error(500, "Service indisponible")
                             << "ApiException(500): Service indisponible";
        // Cut without an answer, it may have been created: the retry goes under its key.
        QTest::newRow("no network") << FakeResponse{0, {}, {}, {}}
                                    << "Création du compte incertaine : il a peut-être été créé. Réessayez "
                                       "sans rien changer, ou connectez-vous.";
        QTest::newRow("2xx without token") << FakeResponse::json(QJsonObject{{"refreshToken", "r"}}, 201)
                                           << "Réponse du serveur sans session. Réessayez.";
    }
    // A failed creation stores nothing, keeps the fields and lets the user retry.
    void failures() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        completeForm();
        // Status 0 cannot be sent as an answer, so that row has the connection dropped instead.
        if (answer.status == 0)
            f.backend().dropNext("/auth/register");
        else
            f.backend().answerNext(answer, "/auth/register");
        f.submit(screen);
        QTRY_COMPARE(f.shownError(screen), message);
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->findChild<BusyButton*>()->isEnabled());
        QVERIFY(!f.token("access_token"));
        // The sector is not sent when the creation fails, as there is no session to record it
        // with.
        QCOMPARE(f.issuedCount("/organization/sectors"), 0);
        QCOMPARE(f.field(screen, "Email *")->text(), QStringLiteral("awa@tavik.ci"));
        QCOMPARE(f.nav()->depth(), 2);

        // The same form is submitted again with nothing retyped. The prepared failure has been
        // used up, so the fake backend now creates the account.
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());
    }

    // The account is open even when its sector cannot be recorded; a missing
    // refresh token is stored empty.
    void sectorFailureStillOpens() {
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"accessToken", "acc-1"}}, 201),
                               "/auth/register");
        // Only the sector request fails. The account already exists by then, so the tokens stay
        // stored and the main screen opens.
        f.backend().failNext(500, "/organization/sectors");
        completeForm();
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());
        QCOMPARE(f.token("access_token").value(), QStringLiteral("acc-1"));
        QCOMPARE(f.token("refresh_token").value(), QString());
    }

    void busyWhileCreating() {
        completeForm();
        // The delay keeps the creation pending long enough to look at the busy state and to click
        // a second time.
        f.backend().delayNext(300, "/auth/register");
        f.submit(screen);
        QVERIFY(screen->isBusy());
        QVERIFY(!screen->findChild<BusyButton*>()->isEnabled());
        // The button is disabled, so this click does nothing; the count of 1 below confirms that
        // no second account was requested.
        f.submit(screen);
        QVERIFY(f.mainScreenOpened());
        QCOMPARE(registrations(), 1);
    }

    void termsLinkAndBack() {
        QPushButton* link = nullptr;
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("conditions d'utilisation"))
                link = b;
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(qobject_cast<TermsScreen*>(f.nav()->currentPage()));
        // Returns from the terms to the same form, which stayed open underneath, so its other link
        // can be tried.
        f.nav()->pop();
        QPushButton* back = nullptr;
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("J'ai déjà un compte — Se connecter"))
                back = b;
        QTest::mouseClick(back, Qt::LeftButton);
        // Going back closes the form and uncovers the first page: the depth falls from 2 to 1.
        QCOMPARE(f.nav()->depth(), 1);
    }
};

QTEST_MAIN(TstRegister)
#include "tst_register.moc"
