/*
 * Drives the login page through its own widgets against the fake backend, then checks what was
 * sent, what was stored and which page is showing. Each test starts from the page that init opens,
 * fills the two fields with type, and lets submit click and wait until the page is idle or gone.
 * The expected path asks the marketplace first, trades its token for a session, and turns to the
 * application account only for certain answers. Session tokens are read back from the credential
 * store and the stay-connected choice from the preferences. Most scenarios are data tables whose
 * rows pair one prepared answer with its expected outcome.
 */
#include "core/api/token_storage.h"
#include "core/providers/provider_container.h"
#include "features/auth/screens/login_screen.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

// Declares FakeResponse to Qt's meta-type system, through which QTest::addColumn and QFETCH handle
// the cells of fallbackToApplicationAccount.
Q_DECLARE_METATYPE(FakeResponse)

using testenv::await;

namespace {

// The three addresses follow the order of a sign-in: kSite checks the marketplace account,
// kExchange turns its token into a session, and kAppLogin is the fallback. Counting requests to
// each shows which path was taken.
const QString kSite = QStringLiteral("/wp-json/tavik-resi/v1/auth/app-token");
const QString kExchange = QStringLiteral("/auth/app-token-exchange");
const QString kAppLogin = QStringLiteral("/auth/app-login");
// Expected whether the marketplace, the exchange or the application login refuses the credentials,
// so the user reads one wording whichever step said no.
const QString kCredentials = QStringLiteral("Identifiants Tavikplace incorrects");
const QString kSlow = QStringLiteral(
    "Le serveur met du temps à répondre (démarrage). Patientez quelques secondes puis réessayez.");

} // namespace

// Qt Test runs init and cleanup around every data row, not just every function, so no row sees the
// tokens, prepared answers or widgets of the one before.
class TstLoginScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // A successful sign-in replaces the page and destroys it. QPointer then turns null, which
    // submit and shownError test before touching the page; a plain pointer would dangle.
    QPointer<LoginScreen> screen;

    // Looks up by object name rather than by shown text, since the texts change with the layout.
    // The result is null when no child of type W has that name, and the page must still exist.
    template <class W = QWidget> W* field(const char* name) { return screen->findChild<W*>(name); }
    // setText replaces the whole content, so a test can call this twice on one page without
    // clearing. Spaces and capitals arrive exactly as given, which the trimming tests rely on.
    void type(const QString& identifier, const QString& password) {
        field<QLineEdit>("identifiant")->setText(identifier);
        field<QLineEdit>("motDePasse")->setText(password);
    }
    // Taps the main button and waits for the sign-in to end.
    void submit() {
        QTest::mouseClick(field<QPushButton>("seConnecter"), Qt::LeftButton);
        // There are two ways to finish: the page is gone after a success, or still there and no
        // longer busy after a failure. The null test has to come first because the expression is
        // evaluated again and again while events run.
        QTRY_VERIFY(!screen || !screen->isBusy());
    }
    bool onMainScreen() const { return f.nav()->currentPage()->objectName() == "MainScreen"; }
    // Gives an empty string both when the page has no error and when it is gone, so table rows
    // that sign in can simply expect "".
    QString shownError() const { return screen ? screen->errorText().value_or(QString()) : QString(); }

private slots:
    void init() {
        f.start({.signedIn = false, .requireAuth = false, .window = {600, 800}});
        // The space at the end of this password is deliberate: a sign-in that trimmed the password
        // would be refused. This account signs in through the marketplace, while the next one gets
        // in through the application login.
        f.backend().addAccount({"awa@tavik.ci", "Mot de passe ", true, {}});
        f.backend().addAccount({"CaisseDemo", "demo1234", false, {}});
        // The route must exist before a sign-in succeeds, as that is where the page navigates.
        testenv::addStandInPage(route::main, "MainScreen");
        screen = f.openAlone(new LoginScreen);
    }
    void cleanup() { f.stop(); }

    void layoutFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("identifierMessage");
        QTest::addColumn<QString>("passwordMessage");
        // The two rows sit on either side of the limit: 899 is still narrow and 900 is already
        // wide. Button and messages are worded differently in each layout.
        QTest::newRow("899") << 899 << false << "Se connecter avec Tavikplace"
                             << "Renseignez votre email ou nom d'utilisateur"
                             << "Mot de passe requis";
        QTest::newRow("900") << 900 << true << "Se connecter"
                             << "Entrez votre identifiant"
                             << "Entrez votre mot de passe";
    }
    void layoutFollowsWidth() {
        QFETCH(int, width);
        f.nav()->resize(width, 800);
        // The page takes its new width as events are processed, so the layout is only read once
        // the width has arrived.
        QTRY_COMPARE(screen->width(), width);
        QTEST(screen->isWide(), "wide");
        QTEST(field<QPushButton>("seConnecter")->text(), "button");
        // Blank fields: each validator answers and nothing is sent. Spaces count as a password.
        type("   ", "");
        submit();
        QTEST(field<QLabel>("identifiantErreur")->text(), "identifierMessage");
        QTEST(field<QLabel>("motDePasseErreur")->text(), "passwordMessage");
        type("awa@tavik.ci", " ");
        submit();
        // The page is still there to be read: a single space passes the validator but is not this
        // account's password, so no sign-in follows.
        QVERIFY(field<QLabel>("identifiantErreur")->text().isEmpty());
        QVERIFY(field<QLabel>("motDePasseErreur")->text().isEmpty());
        // The count covers both submissions. The blank one added nothing, and the one with a space
        // as password accounts for the single request.
        QCOMPARE(f.backend().count(kSite), 1);
    }

    // The ticked box shows a tick (a mark of another colour inside the box), in
    // both layouts and both themes.
    void stayConnectedShowsItsTick_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {600, 1000})
            for (bool dark : {true, false})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }
    void stayConnectedShowsItsTick() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        f.nav()->resize(width, 800);
        QTRY_COMPARE(screen->width(), width);
        auto* box = field<QCheckBox>("resterConnecte");
        QStyleOptionButton option;
        option.initFrom(box);
        // The style gives the indicator's place in the box's own coordinates. The area read is
        // then moved to page coordinates and trimmed by 3 pixels on each side to leave out the
        // border: an indicator of 18 by 18 would be read as 12 by 12 from (3, 3).
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // Seen on the page, over the panel it sits on.
        const QRect inside(box->mapTo(screen, indicator.topLeft() + QPoint(3, 3)),
                           indicator.size() - QSize(6, 6));
        // Returns the largest difference in lightness, on a scale of 0 to 255, between the corner
        // pixel and any other pixel of the area. Being relative to the fill, it works for dark and
        // light themes alike: a fill at 90 with a mark at 250 gives 160.
        auto strongest = [&](bool checked) {
            box->setChecked(checked);
            const QImage image = screen->grab(inside).toImage();
            const QColor corner = image.pixelColor(0, 0);
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - corner.lightness()));
            return most;
        };
        // An empty box must be nearly even and a ticked one clearly marked. The gap between 40 and
        // 80 keeps slight shading from passing for a tick.
        QVERIFY(strongest(false) < 40);
        QVERIFY(strongest(true) > 80);
    }

    void eyeShowsThePassword() {
        auto* password = field<QLineEdit>("motDePasse");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        screen->findChild<QAction*>("afficherMotDePasse")->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        screen->findChild<QAction*>("afficherMotDePasse")->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    void marketplaceAccountSignsIn_data() {
        QTest::addColumn<bool>("stay");
        QTest::newRow("stay connected") << true;
        QTest::newRow("not staying") << false;
    }
    void marketplaceAccountSignsIn() {
        QFETCH(bool, stay);
        // The box starts ticked, so only the "not staying" row has to click it.
        QVERIFY(field<QCheckBox>("resterConnecte")->isChecked());
        if (!stay)
            field<QCheckBox>("resterConnecte")->click();
        // The email is trimmed and lower-cased; the password goes exactly as typed.
        type("  Awa@Tavik.CI  ", "Mot de passe ");
        submit();
        QVERIFY(onMainScreen());
        // A depth of 1 shows that the main page took the login page's place instead of opening
        // above it, so there is no way back to the form.
        QCOMPARE(f.nav()->depth(), 1);
        const QJsonObject sent = f.backend().requestsTo(kSite).at(0).jsonObject();
        QCOMPARE(sent, (QJsonObject{{"login", "awa@tavik.ci"}, {"password", "Mot de passe "}}));
        const FakeRequest exchange = f.backend().requestsTo(kExchange).at(0);
        QCOMPARE(exchange.jsonObject().value("deviceName").toString(), "Tavik Event");
        QCOMPARE(f.issuedCount(kAppLogin), 0);
        // value_or("") makes a missing token and an empty one fail alike.
        QVERIFY(!f.env.credentials->peek("access_token").value_or("").isEmpty());
        QVERIFY(!f.env.credentials->peek("refresh_token").value_or("").isEmpty());
        // An unticked box must be stored as false. Leaving the preference unset would give an
        // empty optional, which is not equal to optional(false).
        QCOMPARE(f.env.preferences->getBool("stay_connected"), std::optional<bool>(stay));
    }

    // A keychain that refuses (a locked keyring whose prompt was dismissed) never stops the sign-in:
    // the tokens are held in memory for this run, nowhere else, and the user is told.
    void lockedKeychainStillSignsIn_data() {
        QTest::addColumn<bool>("stay");
        QTest::addColumn<bool>("readsRefused");
        QTest::newRow("writes refused, stay connected") << true << false;
        QTest::newRow("writes refused, not staying") << false << false;
        QTest::newRow("reads and writes refused") << true << true;
    }
    void lockedKeychainStillSignsIn() {
        QFETCH(bool, stay);
        QFETCH(bool, readsRefused);
        f.env.credentials->failWrites = true;
        f.env.credentials->failReads = readsRefused;
        // The notice is still hidden although the store is already set to refuse: it depends on a
        // refusal having happened, and nothing has used the store since.
        QVERIFY(field<QFrame>("trousseauVerrouille")->isHidden());
        if (!stay)
            field<QCheckBox>("resterConnecte")->click();
        type("awa@tavik.ci", "Mot de passe ");
        submit();
        QVERIFY2(onMainScreen(), qPrintable(shownError()));
        // Nothing may have reached the store itself. The reads through TokenStorage below must
        // still give both tokens, which can then only come from memory.
        QVERIFY(!f.env.credentials->peek("access_token"));
        QVERIFY(!f.env.credentials->peek("refresh_token"));
        const QString access = await(TokenStorage::getAccess()).value_or(QString());
        QVERIFY(!access.isEmpty());
        QVERIFY(!await(TokenStorage::getRefresh()).value_or(QString()).isEmpty());
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), LoginScreen::kKeychainLockedText);
        QCOMPARE(f.env.preferences->getBool("stay_connected"), std::optional<bool>(stay));
        // Goes through every preference to make sure the access token was not written there in
        // place of the keychain; an entry without a string counts as empty.
        for (const QString& key : f.env.preferences->keys())
            QVERIFY2(!f.env.preferences->getString(key).value_or(QString()).contains(access),
                     qPrintable(key));
    }

    // Once the keychain has refused, the page says that a sign-in lasts for this run only.
    void lockedKeychainIsSaid() {
        QVERIFY(field<QFrame>("trousseauVerrouille")->isHidden());
        f.env.credentials->failReads = true;
        // This read is what meets the refusal. It gives no token rather than an error, and it
        // makes the notice appear without any sign-in attempt.
        QCOMPARE(await(TokenStorage::getAccess()), std::nullopt);
        auto* notice = field<QFrame>("trousseauVerrouille");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->findChild<QLabel*>("trousseauVerrouilleTexte")->text(),
                 LoginScreen::kKeychainLockedText);
        testenv::grabAtScreenSizes(screen->window(), QStringLiteral("login_trousseau_verrouille"));
        // Still above the form in the wide layout.
        f.nav()->resize(1024, 600);
        QTRY_VERIFY(screen->isWide());
        QVERIFY(notice->isVisible());
        // Both positions are converted to page coordinates before comparing, since each widget's
        // own position is relative to its parent. The smaller y is the higher one.
        QVERIFY(notice->mapTo(screen, QPoint()).y() <
                field<QLineEdit>("identifiant")->mapTo(screen, QPoint()).y());
    }

    // Unlike an email, which is also lower-cased, a user name only loses its outer spaces.
    void userNameKeepsItsCase() {
        type("  CaisseDemo ", "demo1234");
        submit();
        QVERIFY(onMainScreen());
        QCOMPARE(f.backend().requestsTo(kAppLogin).at(0).jsonObject().value("login").toString(),
                 "CaisseDemo");
    }

    void marketplaceRefusalStops_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
    }
    void marketplaceRefusalStops() {
        QFETCH(int, status);
        f.backend().failNext(status, "/wp-json/");
        type("awa@tavik.ci", "faux");
        submit();
        // One request in all: a 400 or 401 from the marketplace is final, so neither the exchange
        // nor the application login is tried.
        QCOMPARE(f.issued().size(), 1);
        QCOMPARE(shownError(), kCredentials);
        QVERIFY(!f.env.credentials->peek("access_token"));
        // The choice to stay connected is written only when a sign-in succeeds, so a refusal
        // leaves no entry at all, not even false.
        QVERIFY(!f.env.preferences->contains("stay_connected"));
    }

    // Any other marketplace answer falls back to the application account.
    void fallbackToApplicationAccount_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<FakeResponse>("site");
        QTest::addColumn<FakeResponse>("exchange"); // status 0: not answered by the test
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        // Status 0 marks a row that prepares no exchange answer; the test body checks it before
        // calling answerNext.
        const FakeResponse none{0, {}, {}, {}};
        QTest::newRow("500, then signed in") << "CaisseDemo"
                                             << "demo1234" << FakeResponse::html(500) << none << true << "";
        QTest::newRow("404, then signed in")
            << "CaisseDemo"
            << "demo1234" << FakeResponse::error(404, "Inconnu") << none << true << "";
        QTest::newRow("403, then refused")
            << "CaisseDemo"
            << "faux" << FakeResponse::error(403, "Interdit") << none << false << kCredentials;
        QTest::newRow("200 without token")
            << "CaisseDemo"
            << "demo1234" << FakeResponse::json(QJsonObject{}) << none << true << "";
        QTest::newRow("200 with empty token")
            << "CaisseDemo"
            << "demo1234" << FakeResponse::json(QJsonObject{{"token", ""}}) << none << true << "";
        // Here the marketplace does give a token, but the exchange answers 200 with no body. That
        // also leads to the application account, unlike the exchange errors in
        // failuresShownAndNothingStored.
        QTest::newRow("exchange answers empty")
            << "CaisseDemo"
            << "demo1234" << FakeResponse::json(QJsonObject{{"token", "jeton-site"}})
            << FakeResponse::empty(200) << true << "";
    }
    void fallbackToApplicationAccount() {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(FakeResponse, site);
        QFETCH(FakeResponse, exchange);
        QFETCH(bool, signedIn);
        f.backend().answerNext(site, "/wp-json/");
        if (exchange.status)
            f.backend().answerNext(exchange, kExchange);
        type(identifier, password);
        submit();
        QCOMPARE(f.backend().count(kAppLogin), 1);
        QCOMPARE(f.backend().requestsTo(kAppLogin).at(0).jsonObject(),
                 (QJsonObject{{"login", identifier}, {"password", password}}));
        QCOMPARE(onMainScreen(), signedIn);
        // In the rows that sign in the page is gone, so shownError gives the "" they expect.
        QTEST(shownError(), "error");
        QCOMPARE(f.env.credentials->peek("access_token").has_value(), signedIn);
    }

    void failuresShownAndNothingStored_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        // A fault reads "exchange:status:message". This row yields status 409 and the text after
        // the second colon; as the message is not about credentials, it is shown with its status.
        QTest::newRow("exchange refused") << "exchange:409:Compte suspendu jusqu'au 12 mars"
                                          << "ApiException(409): Compte suspendu jusqu'au 12 mars";
        // Refused credentials read the same whatever the status the backend gives them.
        QTest::newRow("refused as invalid") << "exchange:422:Jeton Tavikplace invalide" << kCredentials;
        QTest::newRow("refused as incorrect") << "exchange:403:Mot de passe incorrect" << kCredentials;
        // The status is 502, yet the 401 quoted in the message is enough to have it read as
        // refused credentials.
        QTest::newRow("401 in the message") << "exchange:502:Tavikplace a répondu 401" << kCredentials;
        QTest::newRow("marketplace unreachable") << "drop" << kSlow;
        // A 2xx without an access token is no session.
        QTest::newRow("no access token")
            << "no-token"
            << "Le serveur n'a pas ouvert de session. Réessayez dans un instant.";
    }
    void failuresShownAndNothingStored() {
        // section(':', 2) takes everything from the third part on, so a message may itself contain
        // colons. Any fault other than "exchange:" or "drop" gets an answer holding only a refresh
        // token.
        QFETCH(QString, fault);
        if (fault.startsWith("exchange:"))
            f.backend().answerNext(
                FakeResponse::error(fault.section(':', 1, 1).toInt(), fault.section(':', 2)), kExchange);
        else if (fault == "drop")
            f.backend().dropNext("/wp-json/", -1); // each try: a closed kept connection is tried again
        else
            f.backend().answerNext(FakeResponse::json(QJsonObject{{"refreshToken", "r"}}), kExchange);
        type("awa@tavik.ci", "Mot de passe ");
        submit();
        QVERIFY(screen);
        QVERIFY(!onMainScreen());
        // None of these failures falls back to the application account: not a refused exchange,
        // not an unreachable marketplace, not a session answer lacking its access token.
        QCOMPARE(f.issuedCount(kAppLogin), 0);
        QVERIFY(!f.env.credentials->peek("access_token"));
        QVERIFY(!f.env.preferences->contains("stay_connected"));
        QTEST(shownError(), "error");
        // The error stays until the next attempt starts.
        QVERIFY(field<QPushButton>("seConnecter")->isEnabled());
    }

    void answerWithoutRefreshTokenStillSignsIn() {
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"accessToken", "acces"}}), kExchange);
        type("awa@tavik.ci", "Mot de passe ");
        submit();
        QVERIFY(onMainScreen());
        QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>("acces"));
        // A missing refresh token is stored as an empty string, so the entry exists but is empty.
        QCOMPARE(f.env.credentials->peek("refresh_token"), std::optional<QString>(""));
    }

    void linksOpenTheirPages() {
        routes::add(route::joinTeam, [] {
            auto* page = new QWidget;
            page->setObjectName("JoinTeamScreen");
            return page;
        });
        // Picks the button by its text and skips hidden ones, so only a button the user could
        // reach in the current layout is clicked.
        for (QPushButton* button : screen->findChildren<QPushButton*>())
            if (button->text() == "J'ai un code d'invitation" && button->isVisible())
                button->click();
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->currentPage()->objectName(), "JoinTeamScreen");
    }
};

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstLoginScreen)
#include "tst_login_screen.moc"
