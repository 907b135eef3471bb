/*
 * Covers the decision whether a newer build is offered, and the request that brings the data for
 * it. offerFor is tested directly with JSON objects, while fetchOffer goes through a FakeBackend
 * whose version answer is set in the FakeDashboard. The two treat bad data differently: offerFor
 * raises FormatError, whereas fetchOffer turns a failed request or unusable answer into no offer.
 */
#include "core/errors.h"
#include "core/services/update_check.h"
#include "support/fake_backend.h"
#include "support/fake_dashboard.h"
#include "support/test_env.h"

#include <QTest>

using testenv::await;

Q_DECLARE_METATYPE(std::optional<UpdateOffer>)

class TstUpdateCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Built on *backend, so init creates it second and cleanup destroys it first.
    std::unique_ptr<FakeDashboard> dash;

private slots:
    void init() {
        testenv::installMemoryPlatform();
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        // With authorization required elsewhere, the version request must still succeed without a
        // token.
        backend->setRequireAuth(true);
        dash = std::make_unique<FakeDashboard>(*backend);
    }
    void cleanup() {
        dash.reset();
        backend.reset();
    }

    // An offer needs a latestCode above the running build and a non-empty address; it is forced
    // when minCode is above the build too. For build 10, latest 12 with minimum 9 is optional, and
    // with minimum 11 it is forced.
    void offers_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("forced");
        const QString url = "https://tavik.ci/telecharger/event.exe";
        QTest::newRow("up to date") << 10 << QJsonObject{{"latestCode", 10}, {"windowsUrl", url}} << false
                                    << false;
        QTest::newRow("newer, optional")
            << 10 << QJsonObject{{"latestCode", 12}, {"minCode", 9}, {"windowsUrl", url}} << true << false;
        QTest::newRow("newer, forced")
            << 10 << QJsonObject{{"latestCode", 12}, {"minCode", 11}, {"windowsUrl", url}} << true << true;
        // 10.9 is cut to 10, which is not above build 10; rounding to 11 would have offered an
        // update.
        QTest::newRow("fractions truncated")
            << 10 << QJsonObject{{"latestCode", 10.9}, {"minCode", 10.9}, {"windowsUrl", url}} << false
            << false;
        // Without an address there is nothing to download, so even a build below the minimum gets
        // no offer and is not blocked.
        QTest::newRow("no address, even below minimum")
            << 10 << QJsonObject{{"latestCode", 12}, {"minCode", 11}} << false << false;
        QTest::newRow("empty address")
            << 10 << QJsonObject{{"latestCode", 12}, {"minCode", 11}, {"windowsUrl", ""}} << false << false;
        // A null key counts as absent, not as a wrong kind: no minimum means not forced, and a
        // missing name does not prevent the offer.
        QTest::newRow("null keys") << 0
                                   << QJsonObject{{"latestCode", 1},
                                                  {"minCode", QJsonValue()},
                                                  {"latestName", QJsonValue()},
                                                  {"windowsUrl", url}}
                                   << true << false;
        // Build 0 is also what buildNumberOf returns for unreadable text, so such a build is
        // treated as older than a minimum of 1.
        QTest::newRow("build 0 forced by any minimum")
            << 0 << QJsonObject{{"latestCode", 1}, {"minCode", 1}, {"windowsUrl", url}} << true << true;
    }
    void offers() {
        QFETCH(int, build);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, offered);
        const std::optional<UpdateOffer> offer = update_check::offerFor(answer, build);
        QCOMPARE(offer.has_value(), offered);
        // The forced flag exists only inside an offer, so rows without one leave that column
        // unchecked.
        if (offer)
            QTEST(offer->forced, "forced");
    }

    // Kinds are not converted: the text "12" is not accepted as the number 12, nor the number 3 as
    // an address.
    void wrongKindIsAFailure() {
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 update_check::offerFor({{"latestCode", "12"}, {"windowsUrl", "x"}}, 1));
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 update_check::offerFor({{"latestCode", 12}, {"windowsUrl", 3}}, 1));
    }

    void buildNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("digits") << "2085" << 2085;
        QTest::newRow("blank") << "" << 0;
        // The text must be a number as a whole; the leading 12 is not salvaged.
        QTest::newRow("not a number") << "12a" << 0;
    }
    void buildNumber() {
        QFETCH(QString, text);
        QTEST(update_check::buildNumberOf(text), "number");
    }

    void runningBuildFromTheVersionDefinition() {
        QCOMPARE(update_check::runningBuild(), QString::fromLatin1(TAVIK_BUILD_NUMBER).toInt());
        // An unreadable definition would give 0 on both sides of the comparison above, which would
        // then pass; this check rejects it.
        QVERIFY(update_check::runningBuild() > 0);
    }

    // A plain GET of "/app-version?app=event", without a bearer token.
    void asksTheBackendPlainly() {
        // Signing in first gives the client a token it could attach, so its absence from the
        // request means something.
        backend->signIn();
        dash->version = {{"latestCode", 12},
                         {"minCode", 11},
                         {"latestName", "2.0.0"},
                         {"notes", "Nouveautés"},
                         {"windowsUrl", "https://tavik.ci/event.exe"}};
        const std::optional<UpdateOffer> offer = await(update_check::fetchOffer(10));
        QVERIFY(offer);
        // The minimum of 11 is above build 10, hence the true for a forced update.
        QCOMPARE(*offer, (UpdateOffer{true, "2.0.0", "Nouveautés", "https://tavik.ci/event.exe"}));
        const FakeRequest& request = backend->lastRequest();
        QCOMPARE(request.apiPath, "/app-version");
        QCOMPARE(request.rawQuery, "app=event");
        QVERIFY(!request.hasHeader("authorization"));
    }

    void failuresOfferNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("304") << "304";
        QTest::newRow("500") << "500";
        QTest::newRow("not JSON") << "html";
        QTest::newRow("a list") << "list";
        QTest::newRow("dropped") << "drop";
        QTest::newRow("too slow") << "slow";
    }
    void failuresOfferNothing() {
        QFETCH(QString, fault);
        // This version would be offered to build 10 if it arrived intact, so an empty result can
        // only come from the fault. The 500 row sends the same valid object, and the list row
        // wraps it in an array.
        dash->version = {{"latestCode", 12}, {"windowsUrl", "https://tavik.ci/event.exe"}};
        if (fault == "304")
            backend->answerNext(FakeResponse::empty(304), "/app-version");
        else if (fault == "500")
            backend->answerNext(FakeResponse::json(dash->version, 500), "/app-version");
        else if (fault == "html")
            backend->answerNext(FakeResponse::html(200), "/app-version");
        else if (fault == "list")
            backend->answerNext(FakeResponse::json(QJsonArray{dash->version}), "/app-version");
        else if (fault == "drop")
            backend->dropNext("/app-version");
        else
            backend->delayNext(1500, "/app-version");
        // The limit of 300 ms is well below the 1500 ms delay of the slow row, so the wait ends
        // before the answer.
        QVERIFY(!await(update_check::fetchOffer(10, std::chrono::milliseconds(300))));
    }
};

// A core application is enough here: it supplies the event loop for the requests, and no images or
// windows are involved.
QTEST_GUILESS_MAIN(TstUpdateCheck)
#include "tst_update_check.moc"
