/*
 * Starts the application's root window on a test platform and checks what follows: the first
 * frame, the page the splash leads to, the preferences and tokens left behind, the end of a
 * session and the two banners. init() gives each test a signed-out fixture; the test then puts
 * tokens, preferences or network state in place and shows the window, because the start reads them
 * from that point on. Most outcomes arrive asynchronously and are waited for, while checks made
 * straight after a call show that its effect was already complete. cleanup() takes the window down
 * before the platform it uses.
 */
#include "app_root.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/token_storage.h"
#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "core/session/impersonation_notifier.h"
#include "features/auth/auth_routes.h"
#include "features/auth/screens/login_screen.h"
#include "features/pos/pos_models.h"
#include "features/pos/pos_session.h"
#include "features/splash/screens/splash_screen.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/app_colors.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using testenv::await;

namespace {

// A keychain that never answers. Its read stays suspended for good: one that
// answered after a while would resume into a store the next test has replaced.
class StalledCredentials : public CredentialStore {
public:
    // suspend_always hands control back and nothing here resumes the coroutine, so the co_return
    // below is not reached. Writing and removing still complete at once.
    QCoro::Task<std::optional<QString>> read(QString) override {
        co_await std::suspend_always{};
        co_return QStringLiteral("jeton");
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Pages are told apart by object name; with no current page the name is empty.
QString pageName(Navigator* navigator) {
    QWidget* page = navigator->currentPage();
    return page ? page->objectName() : QString();
}

} // namespace

class TstStartup : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // A reference into f, so f has to be declared before it.
    testenv::Platform& env = f.env;
    std::unique_ptr<TavikEventApp> app;

    // Tokens, preferences and network state have to be in place before this call, as showing the
    // window sets off the reads. A test that looks at the time before the first frame builds its
    // own window instead.
    TavikEventApp* startApp() {
        app = std::make_unique<TavikEventApp>();
        app->resize(1000, 700);
        app->show();
        return app.get();
    }

private slots:
    void init() {
        f.start({.signedIn = false});
        app_root::installSessionExpiredHandler();
        auth_routes::install();
        // The main page only has to be recognised as the destination, so a page with this object
        // name takes its place.
        testenv::addStandInPage(route::main, "MainScreen");
    }
    void cleanup() {
        // The window goes first, while what it uses still exists. The impersonation notifier is
        // shared by the tests, so one left running is ended here, before f.stop() takes the
        // platform away.
        app.reset();
        if (ImpersonationNotifier::instance().name())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
    }

    // Looks at the window right after show(), with no wait in between, so the splash is still the
    // current page.
    void rootFrame() {
        TavikEventApp* root = startApp();
        QCOMPARE(root->windowTitle(), "Tavik Event");
        QCOMPARE(root->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(navigatorKey(), root->navigator());
        QCOMPARE(pageName(root->navigator()), "SplashScreen");
        QVERIFY(!root->wrap()->impersonationBanner()->isVisible());
        QVERIFY(!root->wrap()->offlineBanner()->isVisible());
    }

    // The toolkit's own dialogs speak French (Qt's translations are installed with it).
    void toolkitDialogsInFrench() {
        app_root::installToolkitTranslations();
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        // Button texts may carry an & that marks the shortcut letter; it is removed before
        // comparing.
        QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove('&'), "Enregistrer");
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), "Enregistrer sous");
    }

    // The stored theme and the network state are read once the first frame is on screen.
    void storeAndNetworkWaitForTheFirstFrame() {
        // Both values differ from what a new window shows (dark, no banner), so a read made too
        // early would be noticed.
        env.preferences->setBool("app_theme_dark", false);
        env.connectivity->setOffline(true);
        app = std::make_unique<TavikEventApp>();
        app->resize(1000, 700);
        testenv::runPosted(); // what the start queued has run
        QVERIFY(AppColors::globalDark());
        // isVisible() would be false in any case before show(); isVisibleTo() tells whether the
        // banner would appear along with its window.
        QVERIFY(!app->wrap()->offlineBanner()->isVisibleTo(app.get()));

        app->show();
        QTRY_VERIFY(!AppColors::globalDark());
        QTRY_VERIFY(app->wrap()->offlineBanner()->isVisible());
    }

    void splashRouting_data() {
        // An empty optional leaves the token or the preference out of the store, which is a
        // different case from an empty token or a stored false.
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<bool>>("stayConnected");
        QTest::addColumn<bool>("accountKnown");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("keys"); // the preferences left, sorted; empty: untouched
        const auto none = std::optional<bool>();
        const QStringList untouched;
        // What remains when the account is unknown: the cached answer and the two lists are
        // dropped, while the theme, the onboarding flag and stay_connected stay.
        const QStringList three{"app_theme_dark", "onboarding_premiers_pas_masque", "stay_connected"};
        QTest::newRow("no token") << std::optional<QString>() << none << true << "LoginScreen" << untouched;
        QTest::newRow("empty token") << std::optional<QString>("") << none << true << "LoginScreen"
                                     << untouched;
        QTest::newRow("stay_connected absent")
            << std::optional<QString>("jeton") << none << true << "MainScreen" << untouched;
        QTest::newRow("stay_connected true") << std::optional<QString>("jeton") << std::optional<bool>(true)
                                             << true << "MainScreen" << untouched;
        // The lists that may hold unsent work wait for the same account's next session.
        QTest::newRow("stay_connected false")
            << std::optional<QString>("jeton") << std::optional<bool>(false) << true << "LoginScreen"
            << QStringList{"app_theme_dark",      "devis_list",
                           "offline_write_queue", "onboarding_premiers_pas_masque",
                           "session_account",     "session_lists_held",
                           "stay_connected"};
        // Without a known account nothing could be matched later: all goes, as on a sign-out.
        QTest::newRow("stay_connected false, account unknown")
            << std::optional<QString>("jeton") << std::optional<bool>(false) << false << "LoginScreen"
            << three;
    }
    void splashRouting() {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<bool>, stayConnected);
        QFETCH(bool, accountKnown);
        QFETCH(QStringList, keys);
        PreferenceStore& prefs = *env.preferences;
        if (token)
            await(TokenStorage::save(*token, "refresh"));
        if (stayConnected)
            prefs.setBool("stay_connected", *stayConnected);
        if (accountKnown)
            prefs.setString("session_account", "awa@tavik.ci");
        // The theme and onboarding flag are expected to stay in each row, the cached answer to go
        // when the session is dropped, and the two lists to survive that only with a known
        // account.
        prefs.setBool("app_theme_dark", true);
        prefs.setBool("onboarding_premiers_pas_masque", true);
        prefs.setString("apicache_/event/espaces", "[]");
        prefs.setString("offline_write_queue", "[]");
        prefs.setString("devis_list", "[]");
        // Sorted here and below, so the comparison does not depend on the store's order.
        // session_lists_held is not set by this test and is expected only where the lists are held
        // for a known account.
        QStringList before = prefs.keys();
        before.sort();

        QElapsedTimer clock;
        clock.start();
        TavikEventApp* root = startApp();
        QTRY_VERIFY(pageName(root->navigator()) != "SplashScreen");
        // The splash has a least duration: even with no token to act on, it stays for 750 ms or
        // more.
        QVERIFY(clock.elapsed() >= 750);
        QTEST(pageName(root->navigator()), "page");
        // A depth of one means the splash was replaced, so going back cannot return to it.
        QCOMPARE(root->navigator()->depth(), 1);

        QStringList after = prefs.keys();
        after.sort();
        QCOMPARE(after, keys.isEmpty() ? before : keys);
        // Dropping the session has to remove both tokens as well as the preferences.
        if (!keys.isEmpty()) {
            QVERIFY(!env.credentials->peek("access_token"));
            QVERIFY(!env.credentials->peek("refresh_token"));
        }
    }

    // A keychain that refuses to be read (locked, its prompt dismissed) opens the sign-in page,
    // which says that a sign-in will last for this run only; the stored token stays unread.
    void lockedKeychainAtStartOpensTheSignInThatSaysSo() {
        await(env.credentials->write("access_token", "jeton"));
        await(env.credentials->write("refresh_token", "renouvellement"));
        // Set after the two writes, so the tokens are in the store and only later reads are
        // refused.
        env.credentials->failReads = true;
        TavikEventApp* root = startApp();
        QTRY_VERIFY(pageName(root->navigator()) == "LoginScreen");
        auto* notice = root->navigator()->currentPage()->findChild<QWidget*>("trousseauVerrouille");
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        // peek() looks into the store in spite of failReads, and shows that the token was not
        // deleted because it could not be read.
        QCOMPARE(env.credentials->peek("access_token"), std::optional<QString>("jeton"));
    }

    // The read never completes, so only a time limit in the start can lead to the sign-in page.
    // The 4.5 s lower bound tells a limit running out from a read given up at once.
    void slowTokenReadCountsAsNoToken() {
        platform::setCredentials(std::make_unique<StalledCredentials>());
        QElapsedTimer clock;
        clock.start();
        TavikEventApp* root = startApp();
        QTRY_VERIFY(pageName(root->navigator()) == "LoginScreen");
        QVERIFY(clock.elapsed() >= 4500);
    }

    // A refused renewal on any page empties the till sessions and leaves the sign-in page alone.
    void expiredSessionLeavesSignInAlone() {
        FakeBackend& backend = f.backend();
        backend.setCollection("/event/espaces", {});
        // Signed in before the start, so the splash leads to the main page. The two pages pushed
        // next make the stack three deep, and they must be gone at the end.
        f.signIn();
        TavikEventApp* root = startApp();
        QTRY_COMPARE(pageName(root->navigator()), QString("MainScreen"));
        root->navigator()->push(new QWidget);
        root->navigator()->push(new QWidget);
        PosSessions::instance().ouvrir(Caisse{"c1", "Caisse principale", {}});
        QVERIFY(!PosSessions::instance().sessions().isEmpty());

        // Both calls are needed: with only the access token expired, the client could renew it and
        // the request would succeed.
        backend.expireAccessTokens();
        backend.revokeRefreshTokens();
        try {
            await(apiClient().get("/event/espaces"));
            QFAIL("the session should have ended");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 401);
            QCOMPARE(e.message(), "Session expirée. Veuillez vous reconnecter.");
        }
        // There is no wait here, so the expiry handler must have reset the pages and the till
        // sessions by the time the exception reaches the caller.
        QCOMPARE(root->navigator()->depth(), 1);
        QVERIFY(qobject_cast<LoginScreen*>(root->navigator()->currentPage()));
        QVERIFY(PosSessions::instance().sessions().isEmpty());
        QVERIFY(!PosSessions::instance().connecte());
    }

    void bannersImpersonationFirst() {
        TavikEventApp* root = startApp();
        ImpersonationWrap* wrap = root->wrap();
        // The administrator's tokens are saved before start(), since these are the ones that
        // quitting has to put back.
        await(TokenStorage::save("admin", "admin-refresh"));
        await(ImpersonationNotifier::instance().start("vue", "Awa Koné"));
        env.connectivity->setOffline(true);
        QTRY_VERIFY(wrap->offlineBanner()->isVisible());
        QVERIFY(wrap->impersonationBanner()->isVisible());
        // The name is expected inside isolation marks, which keep its writing direction from
        // affecting the sentence around it.
        QVERIFY(wrap->impersonationBanner()->findChild<QLabel*>()->text() ==
                "Vous voyez comme " + isolated(QStringLiteral("Awa Koné")));
        // Both positions are mapped to the wrap, so they can be compared whatever parent each
        // banner has; the smaller y is the higher one.
        QVERIFY(wrap->impersonationBanner()->mapTo(wrap, QPoint()).y() <
                wrap->offlineBanner()->mapTo(wrap, QPoint()).y());

        // "Quitter" puts the administrator's tokens back and leaves the main screen alone.
        root->navigator()->push(new QWidget);
        wrap->findChild<QPushButton*>("quitterImpersonation")->click();
        QTRY_VERIFY(!wrap->impersonationBanner()->isVisible());
        QCOMPARE(env.credentials->peek("access_token"), std::optional<QString>("admin"));
        // The page pushed before the click is gone as well, which leaves the main page alone on
        // the stack.
        QCOMPARE(root->navigator()->depth(), 1);
        QCOMPARE(pageName(root->navigator()), "MainScreen");
        env.connectivity->setOffline(false);
        QTRY_VERIFY(!wrap->offlineBanner()->isVisible());
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
