#include "core/api/api_exception.h"
#include "core/models/org_branding.h"
#include "core/permissions/platform_admin.h"
#include "core/providers/provider_container.h"
#include "support/fake_organization.h"
#include "support/test_env.h"

#include <QTest>

using testenv::await;

Q_DECLARE_METATYPE(FakeResponse)

class TstOrgBranding : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeOrganizationBackend> fake;

private slots:
    void init() {
        testenv::installMemoryPlatform();
        ProviderContainer::resetGlobal();
        fake = std::make_unique<FakeOrganizationBackend>(true);
    }
    void cleanup() {
        fake.reset();
        ProviderContainer::resetGlobal();
    }

    void savedLogoIsReadAgain() {
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))), QString());
        await(payout_api::saveOrgLogo(providers(), "https://img.example/logo.jpg"));
        const FakeRequest put = fake->backend.requestsTo("/organization/branding", "PUT").value(0);
        QCOMPARE(put.jsonObject(), QJsonObject({{"logoUrl", "https://img.example/logo.jpg"}}));
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))),
                 QStringLiteral("https://img.example/logo.jpg"));
        QCOMPARE(fake->backend.count("/organization/branding", "GET"), 2);
    }

    void refusedSaveIsRaisedAndKeepsTheBranding() {
        fake->accounts.branding = {{"logoUrl", "https://img.example/old.jpg"}};
        await(providers().readFuture(orgBrandingProvider));
        fake->backend.failNext(422, "/organization/branding");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(payout_api::saveOrgLogo(providers(), "x")));
        QCOMPARE(org_branding::logoUrl(providers().read(orgBrandingProvider).value()),
                 QStringLiteral("https://img.example/old.jpg"));
    }

    // The next organisation never sees this one's logo.
    void brandingGoesWithTheSession() {
        fake->accounts.branding = {{"logoUrl", "https://img.example/a.jpg"}};
        await(providers().readFuture(orgBrandingProvider));
        providers().resetSession();
        fake->accounts.branding = {};
        QCOMPARE(org_branding::logoUrl(await(providers().readFuture(orgBrandingProvider))), QString());
    }

    void answerThatIsNoObjectFails() {
        fake->backend.answerNext(FakeResponse::json(QJsonArray{}), "/organization/branding");
        QVERIFY_THROWS_EXCEPTION(FormatError, await(providers().readFuture(orgBrandingProvider)));
    }

    void platformAdmin_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("admin");
        QTest::newRow("true") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", true}}) << true;
        QTest::newRow("false") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", false}}) << false;
        QTest::newRow("text true") << FakeResponse::json(QJsonObject{{"isPlatformAdmin", "true"}}) << false;
        QTest::newRow("inside user only")
            << FakeResponse::json(QJsonObject{{"user", QJsonObject{{"isPlatformAdmin", true}}}}) << false;
        QTest::newRow("absent") << FakeResponse::json(QJsonObject{}) << false;
        QTest::newRow("refused") << FakeResponse::error(500, "x") << false;
        QTest::newRow("not json") << FakeResponse::html(502) << false;
    }
    void platformAdmin() {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, admin);
        fake->backend.answerNext(answer, "/auth/me");
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), admin);
    }

    void platformAdminFromTheAccount() {
        fake->accounts.meIsPlatformAdmin = true;
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), true);
        fake->backend.dropNext("/auth/me");
        providers().invalidate(isPlatformAdminProvider);
        QCOMPARE(await(providers().readFuture(isPlatformAdminProvider)), false);
    }
};

QTEST_MAIN(TstOrgBranding)
#include "tst_org_branding.moc"
