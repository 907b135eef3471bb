/*
 * Exercises BadgesApi over the fake backend, then the plain functions of the badges namespace on
 * JSON alone. A request test first seeds the store or replaces a route, awaits the call, and
 * compares the parsed answer, the stored badge or the request count. Figures and file names are
 * checked without a request. QtTest runs init and cleanup around each data row, so the backend is
 * started and stopped for every row, not once per function.
 */
#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/reservations/badges_api.h"
#include "support/app_fixture.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

// Needed for Creation to travel through addColumn and QFETCH; the macro must stand at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(BadgesApi::Creation)

namespace {

const QString kStore = QStringLiteral("/event/qr/badges");

// The guest name and the QR code derive from the id, so "b1" gives "Invité b1" and "QR-b1". By
// default the badge is active and has not entered.
QJsonObject badge(const QString& id, const QString& reservation, bool entered = false,
                  const QString& statut = "ACTIF") {
    return {{"id", id},         {"reservationId", reservation}, {"nomInvite", "Invité " + id},
            {"statut", statut}, {"checkedIn", entered},         {"codeQr", "QR-" + id}};
}

// For tests where only the backend's answer matters: every field but the name keeps its default.
BadgesApi::Creation named(const QString& name) {
    BadgesApi::Creation creation;
    creation.nomInvite = name;
    return creation;
}

} // namespace

// The badges of a reservation read, made and revoked against the fake backend.
class TstBadgesApi : public QObject {
    Q_OBJECT
    testenv::AppFixture f;
    // Declared after the fixture, so it is built after it and destroyed before it.
    BadgesApi api{apiClient()};

private slots:
    void init() { f.start({.manualRetries = true}); }
    void cleanup() { f.stop(); }

    // The r2 badge sits between the two of r1, and b2 comes before b1: a list left unfiltered, or
    // sorted by id, would fail.
    void listKeepsTheReservationsObjectsInOrder() {
        f.backend().setCollection(kStore,
                                  QJsonArray{badge("b2", "r1"), badge("b9", "r2"), badge("b1", "r1")});
        const QList<QJsonObject> list = await(api.lister("r1"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0]["id"].toString(), QStringLiteral("b2"));
        QCOMPARE(list[1]["id"].toString(), QStringLiteral("b1"));
    }

    // Of the number, the text and the object in the array, only the object is kept, hence a size
    // of 1. An object in place of the array raises FormatError instead of passing for a list of
    // one.
    void listDropsWhatIsNoObjectAndRefusesWhatIsNoList() {
        f.backend().route("GET", "/event/qr/badges/:id", [](const FakeRequest&) {
            return FakeResponse::json(QJsonArray{1, "x", QJsonObject{{"id", "b1"}}});
        });
        QCOMPARE(await(api.lister("r1")).size(), 1);
        f.backend().route("GET", "/event/qr/badges/:id", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"id", "b1"}});
        });
        QVERIFY_THROWS_EXCEPTION(FormatError, await(api.lister("r1")));
    }

    void listFailsWhenTheBackendIsUnreachable() {
        f.backend().dropNext("/event/qr/badges/r1");
        QVERIFY_THROWS_EXCEPTION(std::exception, await(api.lister("r1")));
    }

    // Creation is filled by position: name, phone, type, table. An empty phone or table leaves its
    // key out, but one made of blanks was typed, so it is trimmed and sent as "". That is why the
    // last row has a telephone key and no tableAssignee.
    void creationBodyKeepsOnlyWhatWasTyped_data() {
        QTest::addColumn<BadgesApi::Creation>("creation");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("name only") << BadgesApi::Creation{" Awa ", "", "VIP", ""}
                                   << QJsonObject{{"reservationId", "r1"},
                                                  {"nomInvite", "Awa"},
                                                  {"typeBadge", "VIP"}};
        QTest::newRow("all fields") << BadgesApi::Creation{"Awa", " 0707 ", "PRESSE", " 4 "}
                                    << QJsonObject{{"reservationId", "r1"},
                                                   {"nomInvite", "Awa"},
                                                   {"telephone", "0707"},
                                                   {"typeBadge", "PRESSE"},
                                                   {"tableAssignee", "4"}};
        QTest::newRow("blanks are sent empty")
            << BadgesApi::Creation{"   ", "  ", "STANDARD", ""}
            << QJsonObject{
                   {"reservationId", "r1"}, {"nomInvite", ""}, {"telephone", ""}, {"typeBadge", "STANDARD"}};
    }
    void creationBodyKeepsOnlyWhatWasTyped() {
        QFETCH(BadgesApi::Creation, creation);
        QFETCH(QJsonObject, expected);
        // The body is compared on its own first; the same creation is then really sent, and the
        // list of r1 must hold exactly the one badge it made.
        QCOMPARE(BadgesApi::creationBody("r1", creation), expected);
        const BadgesApi::Created created = await(api.creer("r1", creation));
        QVERIFY(created.qrImage && created.qrImage->startsWith("data:image/png;base64,"));
        QCOMPARE(created.badge["statut"].toString(), QStringLiteral("ACTIF"));
        QCOMPARE(f.backend().count("/event/qr/badge", "POST"), 1);
        QCOMPARE(await(api.lister("r1")).size(), 1);
    }

    void creationAnswersOfAnotherShapeFail_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<bool>("fails");
        // A missing picture is a valid answer and leaves qrImage unset; a picture of the wrong
        // type is an error.
        QTest::newRow("no picture") << QJsonValue(QJsonObject{{"badge", QJsonObject{{"id", "b1"}}}}) << false;
        QTest::newRow("not an object") << QJsonValue(QJsonArray{}) << true;
        QTest::newRow("picture not text") << QJsonValue(QJsonObject{{"qrImage", 3}}) << true;
    }
    void creationAnswersOfAnotherShapeFail() {
        QFETCH(QJsonValue, answer);
        QFETCH(bool, fails);
        f.backend().route("POST", "/event/qr/badge",
                          [answer](const FakeRequest&) { return FakeResponse::json(answer); });
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(FormatError, await(api.creer("r1", named("Awa"))));
        } else {
            const BadgesApi::Created created = await(api.creer("r1", named("Awa")));
            QVERIFY(!created.qrImage);
            QCOMPARE(created.badge["id"].toString(), QStringLiteral("b1"));
        }
    }

    void revocationMarksTheBadgeAndUnknownOnesFail() {
        f.backend().setCollection(kStore, QJsonArray{badge("b1", "r1")});
        await(api.revoquer("b1", "r1"));
        QCOMPARE(f.backend().item(kStore, "b1")["statut"].toString(), QStringLiteral("REVOQUE"));
        QVERIFY(badges::isRevoked(await(api.lister("r1")).first()));
        // An id the store does not hold must surface as an exception, not pass as a revocation
        // done.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(api.revoquer("nope", "r1")));
    }

    // The expected list reads total, entered, rate. The rate is cut to a whole percent, not
    // rounded: two of three is 66.67 and gives 66. An empty list gives 0, without a division by
    // zero.
    void figuresCountRevokedBadgesToo_data() {
        QTest::addColumn<QList<QJsonObject>>("list");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("none") << QList<QJsonObject>{} << QList<int>{0, 0, 0};
        QTest::newRow("one of three")
            << QList<QJsonObject>{badge("a", "r", true), badge("b", "r"), badge("c", "r")}
            << QList<int>{3, 1, 33};
        QTest::newRow("two of three")
            << QList<QJsonObject>{badge("a", "r", true), badge("b", "r", true), badge("c", "r")}
            << QList<int>{3, 2, 66};
        QTest::newRow("revoked after entering")
            << QList<QJsonObject>{badge("a", "r", true, "REVOQUE"), badge("b", "r", true),
                                  badge("c", "r", true)}
            << QList<int>{3, 3, 100};
        // Only a JSON true counts as entered: the text "true" and the number 1 do not, though both
        // badges still count in the total.
        QTest::newRow("checkedIn not a boolean")
            << QList<QJsonObject>{QJsonObject{{"checkedIn", "true"}}, QJsonObject{{"checkedIn", 1}}}
            << QList<int>{2, 0, 0};
    }
    void figuresCountRevokedBadgesToo() {
        QFETCH(QList<QJsonObject>, list);
        QFETCH(QList<int>, expected);
        const badges::Figures figures = badges::figures(list);
        // The extra parentheses keep the commas of the braced list from being read as macro
        // arguments.
        QCOMPARE((QList<int>{figures.total, figures.entered, figures.rate}), expected);
    }

    void fileNames_data() {
        QTest::addColumn<QJsonObject>("badge");
        QTest::addColumn<QJsonObject>("reservation");
        QTest::addColumn<QString>("reservationId");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("all");
        QTest::newRow("named, by the reference") << QJsonObject{{"nomInvite", "Awa Koné Diallo"}}
                                                 << QJsonObject{{"reference", "RES-2041"}} << "6650f1a2b3c4d5"
                                                 << "badge_awa_koné_diallo.pdf"
                                                 << "badges_RES-2041.pdf";
        // A blank reference counts as none, and the first eight characters of the id take its
        // place: "6650f1a2b3c4d5" gives "6650f1a2".
        QTest::newRow("no reference: the id's start")
            << QJsonObject{} << QJsonObject{{"reference", " "}} << "6650f1a2b3c4d5"
            << "badge_invité.pdf"
            << "badges_6650f1a2.pdf";
        QTest::newRow("no name, short id") << QJsonObject{} << QJsonObject{} << "r1"
                                           << "badge_invité.pdf"
                                           << "badges_r1.pdf";
        // Only the guest's name is lowered; the id keeps its capitals.
        QTest::newRow("in capitals") << QJsonObject{{"nomInvite", "AWA"}} << QJsonObject{} << "R1"
                                     << "badge_awa.pdf"
                                     << "badges_R1.pdf";
    }
    void fileNames() {
        QFETCH(QJsonObject, badge);
        QFETCH(QJsonObject, reservation);
        QFETCH(QString, reservationId);
        QFETCH(QString, single);
        QFETCH(QString, all);
        QCOMPARE(badges::singleFileName(badge), single);
        QCOMPARE(badges::allFileName(reservation, reservationId), all);
    }
};

QTEST_MAIN(TstBadgesApi)
#include "tst_badges_api.moc"
