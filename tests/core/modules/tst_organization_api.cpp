/*
 * Runs the organisation's feature switches and sectors through the API client against the
 * fixture's fake backend. Two ways of treating a failure are told apart: loadFeatures swallows it
 * and gives an empty map, while FeaturesApi::setFeature and SectorsApi::get let it reach the
 * caller as an exception. Failures and odd answers are planned per path just before the call that
 * is to meet them.
 */
#include "core/api/api_client.h"
#include "core/modules/organization_api.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

class TstOrganizationApi : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void featuresReadAsSent() {
        // The text "false" has to come through as text: loading does not convert values, so the
        // reader of the map decides what they mean.
        f.org().features = QJsonObject{{"crm", false}, {"devis", "false"}};
        const FeatureMap map = await(organization::loadFeatures(apiClient()));
        QCOMPARE(map, f.org().features);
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
        // The backend holds a non-empty map, so an empty result comes from the failure and not
        // from a normal answer.
        f.org().features = QJsonObject{{"caisse", false}};
        if (kind == 0)
            f.backend().failNext(500, "/organization/features");
        else if (kind == 1)
            f.backend().dropNext("/organization/features");
        else
            f.backend().answerNext(FakeResponse::json(QJsonArray{1, 2}), "/organization/features");
        QCOMPARE(await(organization::loadFeatures(apiClient())), FeatureMap());
    }

    void setFeatureSendsOneEntry() {
        const QJsonObject answer = await(FeaturesApi(apiClient()).setFeature("caisse", false));
        QCOMPARE(f.backend().lastRequest().method, QByteArray("PUT"));
        // The body holds just the switch being changed, so the other switches are not sent along.
        QCOMPARE(f.backend().lastRequest().jsonObject(), QJsonObject({{"caisse", false}}));
        QCOMPARE(answer.value("caisse"), QJsonValue(false));
        // Unlike loading, a refused change is raised, so the caller learns that the switch did not
        // move.
        f.backend().failNext(403, "/organization/features");
        QVERIFY_THROWS_EXCEPTION(ApiException, await(FeaturesApi(apiClient()).setFeature("crm", true)));
    }

    void sectorsRoundTrip() {
        SectorsApi api(apiClient());
        await(api.set({"traiteur", "maquis"}));
        // The request is looked at before api.get() runs, since that call would become the last
        // request. The order of the sectors is kept as given.
        QCOMPARE(f.backend().lastRequest().jsonObject(),
                 QJsonObject({{"sectors", QJsonArray{"traiteur", "maquis"}}}));
        QCOMPARE(organization::sectorKeys(await(api.get())), QStringList({"traiteur", "maquis"}));
        // A bare array lacks the object around "sectors", so decoding it fails instead of giving
        // an empty list.
        f.backend().answerNext(FakeResponse::json(QJsonArray{}), "/organization/sectors");
        QVERIFY_THROWS_EXCEPTION(DecodeException, await(api.get()));
    }

    void primarySector_data() {
        QTest::addColumn<QJsonValue>("answer"); // undefined = failure
        QTest::addColumn<QString>("primary");
        // "general" wins wherever it stands in the list, here second after "restaurant"; without
        // it the first sector is taken, as in the next row.
        QTest::newRow("with general") << QJsonValue(QJsonArray{"restaurant", "general"}) << "general";
        QTest::newRow("first declared") << QJsonValue(QJsonArray{"maquis", "restaurant"}) << "maquis";
        QTest::newRow("empty") << QJsonValue(QJsonArray{}) << "general";
        // A null here makes primarySector send an object with no "sectors" key, which is treated
        // like an empty list.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Null) << "general";
        QTest::newRow("unreachable") << QJsonValue() << "general";
    }
    void primarySector() {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, primary);
        if (answer.isUndefined())
            f.backend().dropNext("/organization/sectors");
        else
            f.backend().answerNext(
                FakeResponse::json(answer.isNull() ? QJsonObject() : QJsonObject{{"sectors", answer}}),
                "/organization/sectors");
        QCOMPARE(await(organization::loadPrimarySector(apiClient())), primary);
    }
};

QTEST_GUILESS_MAIN(TstOrganizationApi)
#include "tst_organization_api.moc"
