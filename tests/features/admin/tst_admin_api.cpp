/*
 * Checks what the admin client sends, down to the encoded path, query and body, and how the
 * providers built on it handle bad answers, separate keys and failures. Each test gets a fresh
 * in-memory platform, a reset global provider container and a signed-in fake backend, whose
 * recorded requests are the evidence for most checks. FakeAdmin supplies the answers from a state
 * the tests fill before reading. Calls are coroutines, and await blocks the test until one has
 * finished or thrown.
 */
#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/admin/admin_api.h"
#include "support/fake_admin.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

using testenv::await;

class TstAdminApi : public QObject {
    Q_OBJECT

    testenv::Platform env;
    // Declared and created before admin, which is built on it, and released after it.
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<FakeAdmin> admin;

    // Read anew from the container at each use, because init resets the container and a client
    // kept from an earlier test would belong to the old one.
    AdminApi api() { return providers().read(adminApiProvider); }

private slots:
    void init() {
        env = testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
        // This timer drops its callback, so a failed read is not tried again: the failure reaches
        // the test at once and request counts stay exact.
        providers().setRetryTimer([](std::chrono::milliseconds, std::function<void()>) {});
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        // With authentication required, a call sent without its token is refused, so the sign-in
        // below is needed by every test.
        backend->setRequireAuth(true);
        backend->signIn();
        admin = std::make_unique<FakeAdmin>(*backend);
        // The space and slash in the id, like the slash in the setting's key, break the path
        // unless the client encodes them.
        admin->state().users = QJsonArray{QJsonObject{{"id", "u 1/2"}, {"firstName", "Awa"}}};
        admin->state().settings = QJsonArray{QJsonObject{{"key", "taux/commission"}, {"value", "5"}}};
    }
    void cleanup() {
        // Providers go first, while the backend they read from still exists; then the fake, then
        // the backend under it.
        ProviderContainer::resetGlobal();
        admin.reset();
        backend.reset();
    }

    // Each call's method, path, query and body, by value. Ids and keys are one
    // encoded path segment; the search text is one encoded query value.
    void callsByValue_data() {
        QTest::addColumn<std::function<QCoro::Task<>(AdminApi)>>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QString>("rawQuery");
        QTest::addColumn<QJsonValue>("body"); // undefined: no body
        using Call = std::function<QCoro::Task<>(AdminApi)>;
        // Wraps calls with different result types into one task type that discards the result, so
        // they fit a single column. The api is a parameter by value, so its copy lives in the
        // coroutine while f uses it by reference. The captured f lives in the closure instead, so
        // the std::function must outlive the task, as the local in callsByValue does.
        const auto call = [](auto f) -> Call {
            return [f](AdminApi api) -> QCoro::Task<> { co_await f(api); };
        };
        // Without an organisation the orgId parameter is left out altogether, not sent empty.
        QTest::newRow("activity of the platform")
            << call([](AdminApi& a) { return a.activity(std::nullopt); }) << QByteArray("GET")
            << "/api/v1/admin/activity"
            << "limit=100" << QJsonValue(QJsonValue::Undefined);
        // An ampersand left as it is would end the value at "org 7" and start another parameter
        // named x.
        QTest::newRow("activity of an organisation")
            << call([](AdminApi& a) { return a.activity(QString("org 7&x")); }) << QByteArray("GET")
            << "/api/v1/admin/activity"
            << "limit=100&orgId=org%207%26x" << QJsonValue(QJsonValue::Undefined);
        // A bare plus is commonly read as a space in a query, which would spoil a phone number, so
        // it travels as %2B and the spaces as %20.
        QTest::newRow("search, plus and ampersand kept")
            << call([](AdminApi& a) { return a.searchUsers("+225 07&a b"); }) << QByteArray("GET")
            << "/api/v1/admin/users"
            << "q=%2B225%2007%26a%20b" << QJsonValue(QJsonValue::Undefined);
        // The slash becomes %2F, so "u 1/2" remains one segment and does not add a level to the
        // path.
        QTest::newRow("suspend") << call([](AdminApi& a) { return a.setActive("u 1/2", false); })
                                 << QByteArray("PATCH") << "/api/v1/admin/users/u%201%2F2/active"
                                 << "" << QJsonValue(QJsonObject{{"active", false}});
        QTest::newRow("impersonate") << call([](AdminApi& a) { return a.impersonate("u 1/2"); })
                                     << QByteArray("POST") << "/api/v1/admin/impersonate/u%201%2F2"
                                     << "" << QJsonValue(QJsonValue::Undefined);
        // An empty value is still sent as an empty string, distinct from a missing field.
        QTest::newRow("setting") << call([](AdminApi& a) { return a.setSetting("taux/commission", ""); })
                                 << QByteArray("PATCH") << "/api/v1/admin/settings/taux%2Fcommission"
                                 << "" << QJsonValue(QJsonObject{{"value", ""}});
        QTest::newRow("form shown") << call([](AdminApi& a) { return a.setBetaSettings(true); })
                                    << QByteArray("PATCH") << "/api/v1/admin/beta-access/settings"
                                    << "" << QJsonValue(QJsonObject{{"enabled", true}});
        // Unencoded, the question mark would cut the path at "b" and turn the rest into a query.
        QTest::newRow("status") << call([](AdminApi& a) { return a.setBetaStatus("b?1", "contacted"); })
                                << QByteArray("PATCH") << "/api/v1/admin/beta-access/b%3F1"
                                << "" << QJsonValue(QJsonObject{{"status", "contacted"}});
        QTest::newRow("delete") << call([](AdminApi& a) { return a.deleteBetaRequest("b1"); })
                                << QByteArray("DELETE") << "/api/v1/admin/beta-access/b1"
                                << "" << QJsonValue(QJsonValue::Undefined);
        // The fields are nested under "content", and the empty footer is kept with them.
        QTest::newRow("landing") << call([](AdminApi& a) {
            return a.saveLanding({{"heroTitle", "Bonjour"}, {"footer", ""}});
        }) << QByteArray("PUT") << "/api/v1/admin/landing"
                                 << ""
                                 << QJsonValue(QJsonObject{
                                        {"content", QJsonObject{{"heroTitle", "Bonjour"}, {"footer", ""}}}});
    }
    void callsByValue() {
        QFETCH(std::function<QCoro::Task<>(AdminApi)>, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, rawPath);
        QFETCH(QString, rawQuery);
        QFETCH(QJsonValue, body);
        // Forgets whatever was recorded during the setup, so the count of one below covers this
        // call alone.
        backend->clearRequests();
        await(call(api()));
        QCOMPARE(backend->issued().size(), 1);
        const FakeRequest& sent = backend->lastRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.rawPath, rawPath);
        QCOMPARE(sent.rawQuery, rawQuery);
        // An undefined value equals neither null nor an empty object, so the rows without a body
        // also reject a client that sends "{}".
        QCOMPARE(sent.json(), body);
        QVERIFY(sent.bearer().startsWith("access-"));
    }

    // The impersonation has no body and is renewed and replayed once on a 401.
    void impersonationRenewsOnce() {
        // The first POST meets a 401, one refresh gets a new token, and the same POST goes out
        // again: one refresh and two POSTs in all.
        backend->expireAccessTokens();
        const QJsonObject answer = await(api().impersonate("u 1/2"));
        QVERIFY(answer.value("accessToken").toString().startsWith("access-"));
        QCOMPARE(answer.value("target").toObject().value("name").toString(), "Awa");
        QCOMPARE(backend->count("/auth/refresh"), 1);
        QCOMPARE(backend->count("/admin/impersonate", "POST"), 2);
        // The last request is the replay, which must be as empty as the first attempt.
        QVERIFY(backend->lastRequest().body.isEmpty());
    }

    // A list answered as an object (or an object as a list) fails the read; the
    // text reaches the screen.
    void wrongShapesFail_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("answer");
        QTest::newRow("settings as an object") << "/admin/settings" << QJsonValue(QJsonObject{{"a", 1}});
        // The outer shape is right here, so this row reaches the check on the elements themselves.
        QTest::newRow("organisations with a number") << "/admin/organizations" << QJsonValue(QJsonArray{1});
        QTest::newRow("overview as a list") << "/admin/overview" << QJsonValue(QJsonArray{});
        QTest::newRow("beta as a list") << "/admin/beta-access" << QJsonValue(QJsonArray{});
    }
    void wrongShapesFail() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, answer);
        backend->route("GET", path, [answer](const FakeRequest&) { return FakeResponse::json(answer); });
        // Returns the error's text, or an empty string when the read succeeds, which then fails
        // the comparison. Another type of exception is not caught and fails the test too.
        const auto failure = [&]() -> QString {
            try {
                // The providers have different types, so they cannot be a table column and are
                // chosen by path. The last branch takes any other path, so a new row needs its own
                // branch.
                if (path == "/admin/settings")
                    await(providers().readFuture(adminSettingsProvider));
                else if (path == "/admin/organizations")
                    await(providers().readFuture(adminOrganizationsProvider));
                else if (path == "/admin/overview")
                    await(providers().readFuture(adminOverviewProvider));
                else
                    await(providers().readFuture(adminBetaRequestsProvider));
            } catch (const FormatError& e) {
                return QString::fromUtf8(e.what());
            }
            return {};
        };
        QCOMPARE(failure(), "Réponse inattendue du serveur");
    }

    // The details of two organisations are separate values; so are the
    // platform's log and an organisation's.
    void familiesKeepOneValuePerKey() {
        admin->state().details.insert("A", QJsonObject{{"name", "Alpha"}});
        admin->state().details.insert("B", QJsonObject{{"name", "Beta"}});
        // The listeners are tied to this local object, which is destroyed when the test ends,
        // before cleanup resets the container.
        QObject screen;
        providers().listen(adminOrgDetailProvider("A"), &screen, [](const AsyncValue<QJsonObject>&) {});
        providers().listen(adminOrgDetailProvider("B"), &screen, [](const AsyncValue<QJsonObject>&) {});
        QCOMPARE(await(providers().readFuture(adminOrgDetailProvider("A"))).value("name").toString(),
                 "Alpha");
        QCOMPARE(await(providers().readFuture(adminOrgDetailProvider("B"))).value("name").toString(), "Beta");
        // Each organisation was listened to and then read, yet only one request per key went out:
        // the read shares the listener's value.
        QCOMPARE(backend->count("/admin/organizations/"), 2);
        // Only A is marked stale. Reading B again costs nothing and reading A sends a second
        // request, hence the counts of 2 and 1 below.
        providers().invalidate(adminOrgDetailProvider("A"));
        QCOMPARE(await(providers().readFuture(adminOrgDetailProvider("B"))).value("name").toString(), "Beta");
        QCOMPARE(await(providers().readFuture(adminOrgDetailProvider("A"))).value("name").toString(),
                 "Alpha");
        QCOMPARE(backend->count("/admin/organizations/A"), 2);
        QCOMPARE(backend->count("/admin/organizations/B"), 1);

        // Two entries for different organisations: the platform's log must return both and A's log
        // just one, so a value shared between the keys would show in the sizes.
        admin->state().activity = QJsonArray{QJsonObject{{"action", "LOGIN"}, {"orgId", "A"}},
                                             QJsonObject{{"action", "CREATE"}, {"orgId", "B"}}};
        providers().listen(adminActivityProvider(std::nullopt), &screen, [](const auto&) {});
        providers().listen(adminActivityProvider(QString("A")), &screen, [](const auto&) {});
        QCOMPARE(await(providers().readFuture(adminActivityProvider(std::nullopt))).size(), 2);
        QCOMPARE(await(providers().readFuture(adminActivityProvider(QString("A")))).size(), 1);
    }

    // Reads never answer from a stored copy: a failure reaches the screen.
    void failedReadIsNeverAnOldCopy() {
        admin->state().settings = QJsonArray{QJsonObject{{"key", "k"}}};
        QObject screen;
        providers().listen(adminSettingsProvider, &screen, [](const auto&) {});
        // This success comes first so that there is an earlier value which the failed read could
        // wrongly return.
        QCOMPARE(await(providers().readFuture(adminSettingsProvider)).size(), 1);
        // Armed before the invalidation, so the new read meets the failure whenever it starts. One
        // failure is enough, because the retry timer never fires.
        backend->failNext(500, "/admin/settings");
        providers().invalidate(adminSettingsProvider);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(providers().readFuture(adminSettingsProvider)));
    }
};

// No widget is used here, so a core application is enough to run the event loop that await needs.
QTEST_GUILESS_MAIN(TstAdminApi)
#include "tst_admin_api.moc"
