/*
 * Checks how the organisation's logo and the platform-admin flag are read through providers, and
 * how a logo is saved, against the fixture's fake backend. A test first shapes the backend, either
 * by changing the account's data or by planning the next answer for a path, then awaits a provider
 * and compares what it holds. Providers keep a value once it is loaded, so the tests that look for
 * a second fetch bring it about with a save, a session reset or an invalidation.
 */
#include "core/api/api_exception.h"
#include "core/models/org_branding.h"
#include "core/permissions/platform_admin.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/test_env.h"

#include <QTest>

using testenv::await;

// Makes FakeResponse known to Qt's meta-type system, so that platformAdmin_data can use whole
// answers as a table column.
Q_DECLARE_METATYPE(FakeResponse)

class TstOrgBranding : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void savedLogoIsReadAgain() {
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))), QString());
        await(payout_api::saveOrgLogo(providers(), "https://img.example/logo.jpg"));
        const FakeRequest put = f.backend().requestsTo("/organization/branding", "PUT").value(0);
        QCOMPARE(put.jsonObject(), QJsonObject({{"logoUrl", "https://img.example/logo.jpg"}}));
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))),
                 QStringLiteral("https://img.example/logo.jpg"));
        // One fetch comes from the read before the save and one from the read after it: the save
        // makes the held branding stale.
        QCOMPARE(f.backend().count("/organization/branding", "GET"), 2);
    }

    void refusedSaveIsRaisedAndKeepsTheBranding() {
        f.accounts().branding = {{"logoUrl", "https://img.example/old.jpg"}};
        await(providers().readFuture(orgBrandingProvider));
        f.backend().failNext(422, "/organization/branding");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(payout_api::saveOrgLogo(providers(), "x")));
        // Read without awaiting: what counts is the value still held after the 422, not one
        // fetched anew.
        QCOMPARE(org_branding::logoUrl(providers().read(orgBrandingProvider).value()),
                 QStringLiteral("https://img.example/old.jpg"));
    }

    // The next organisation never sees this one's logo.
    void brandingGoesWithTheSession() {
        f.accounts().branding = {{"logoUrl", "https://img.example/a.jpg"}};
        await(providers().readFuture(orgBrandingProvider));
        providers().resetSession();
        // The account's data is emptied after the reset, so an empty URL shows a new fetch; a
        // value kept from before would still be a.jpg.
        f.accounts().branding = {};
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))), QString());
    }

    void answerThatIsNoObjectFails() {
        // An empty array is valid JSON but no object, so it has to raise an error instead of
        // passing for an organisation without a logo.
        f.backend().answerNext(FakeResponse::json(QJsonArray{}), "/organization/branding");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(orgBrandingProvider)));
    }

    void platformAdmin_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("admin");
        QTest::newRow("true") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", true}}) << true;
        QTest::newRow("false") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", false}}) << false;
        // The flag counts when it is a JSON true at the top level: the text "true" gives false,
        // and so does a flag nested under "user".
        QTest::newRow("text true") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", "true"}}) << false;
        QTest::newRow("inside user only")
            << FakeResponse::json(QJsonObject{{"user", QJsonObject{{"isPlatformAdmin", true}}}}) << false;
        QTest::newRow("absent") << FakeResponse::json(QJsonObject{}) << false;
        // A failed or unreadable answer gives false instead of an exception, so a user is not
        // taken for an admin when the check fails.
        QTest::newRow("refused") << FakeResponse::error(500, "x") << false;
        QTest::newRow("not json") << FakeResponse::html(502) << false;
    }
    void platformAdmin() {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, admin);
        f.backend().answerNext(answer, "/auth/me");
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), admin);
    }

    void platformAdminFromTheAccount() {
        f.accounts().meIsPlatformAdmin = true;
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), true);
        f.backend().dropNext("/auth/me");
        // Without this the provider would hand back the true it already holds. The new check then
        // loses its answer, and the earlier true is not kept in its place.
        providers().invalidate(isPlatformAdminProvider);
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), false);
    }
};

QTEST_MAIN(TstOrgBranding)
#include "tst_org_branding.moc"
