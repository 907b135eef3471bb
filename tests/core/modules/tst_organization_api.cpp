#include "core/api/api_client.h"
#include "core/modules/organization_api.h"
#include "support/fake_organization.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

class TstOrganizationApi : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeOrganizationBackend> fake;

private slots:
    void init() {
        testenv::installMemoryPlatform();
        fake = std::make_unique<FakeOrganizationBackend>(true);
    }
    void cleanup() { fake.reset(); }

    void featuresReadAsSent() {
        fake->org.features = QJsonObject{{"crm", false}, {"devis", "false"}};
        const FeatureMap map = await(organization::loadFeatures(apiClient()));
        QCOMPARE(map, fake->org.features);
    }

    // Reading the switches never fails: every failure gives the empty map.
    void featuresFailuresGiveEmptyMap_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("refused") << 0;
        QTest::newRow("network") << 1;
        QTest::newRow("not an object") << 2;
    }
    void featuresFailuresGiveEmptyMap() {
        QFETCH(int, kind);
        fake->org.features = QJsonObject{{"caisse", false}};
        if (kind == 0)
            fake->backend.failNext(500, "/organization/features");
        else if (kind == 1)
            fake->backend.dropNext("/organization/features");
        else
            fake->backend.answerNext(FakeResponse::json(QJsonArray{1, 2}), "/organization/features");
        QCOMPARE(await(organization::loadFeatures(apiClient())), FeatureMap());
    }

    void setFeatureSendsOneEntry() {
        const QJsonObject answer = await(FeaturesApi(apiClient()).setFeature("caisse", false));
        QCOMPARE(fake->backend.lastRequest().method, QByteArray("PUT"));
        QCOMPARE(fake->backend.lastRequest().jsonObject(), QJsonObject({{"caisse", false}}));
        QCOMPARE(answer.value("caisse"), QJsonValue(false));
        fake->backend.failNext(403, "/organization/features");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(FeaturesApi(apiClient()).setFeature("crm", true)));
    }

    void sectorsRoundTrip() {
        SectorsApi api(apiClient());
        await(api.set({"traiteur", "maquis"}));
        QCOMPARE(fake->backend.lastRequest().jsonObject(),
                 QJsonObject({{"sectors", QJsonArray{"traiteur", "maquis"}}}));
        QCOMPARE(organization::sectorKeys(await(api.get())), QStringList({"traiteur", "maquis"}));
        fake->backend.answerNext(FakeResponse::json(QJsonArray{}), "/organization/sectors");
        QVERIFY_THROWS_EXCEPTION(DecodeException, await(api.get()));
    }

    void primarySector_data() {
        QTest::addColumn<QJsonValue>("answer"); // undefined = failure
        QTest::addColumn<QString>("primary");
        QTest::newRow("with general") << QJsonValue(QJsonArray{"restaurant", "general"}) << "general";
        QTest::newRow("first declared") << QJsonValue(QJsonArray{"maquis", "restaurant"}) << "maquis";
        QTest::newRow("empty") << QJsonValue(QJsonArray{}) << "general";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Null) << "general";
        QTest::newRow("unreachable") << QJsonValue() << "general";
    }
    void primarySector() {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, primary);
        if (answer.isUndefined())
            fake->backend.dropNext("/organization/sectors");
        else
            fake->backend.answerNext(
                FakeResponse::json(answer.isNull() ? QJsonObject() : QJsonObject{{"sectors", answer}}),
                "/organization/sectors");
        QCOMPARE(await(organization::loadPrimarySector(apiClient())), primary);
    }
};

QTEST_GUILESS_MAIN(TstOrganizationApi)
#include "tst_organization_api.moc"
