/*
 * Checks how espacesProvider turns the backend's answer into EspaceRecord values, and what it
 * serves when the backend fails. Each test arranges the fake backend, then goes through read(),
 * which waits for the provider's future. invalidate() has to come before a read that must ask the
 * backend again.
 */
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espace_record.h"
#include "features/espaces/espaces_provider.h"
#include "support/app_fixture.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QTest>

namespace {

QStringList names(const QList<EspaceRecord>& espaces) {
    QStringList out;
    for (const EspaceRecord& e : espaces)
        out << e.id + ":" + e.nom;
    return out;
}

QList<EspaceRecord> read() {
    return testenv::await(providers().readFuture(espacesProvider));
}

} // namespace

class TstEspacesProvider : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start({.manualRetries = true});
        // The second item has a number as its id and no nom, and comes out of names() as "7:?".
        f.backend().setCollection(
            "/event/espaces",
            QJsonArray{QJsonObject{{"id", "esp-2"}, {"nom", "Rooftop Lagune"}, {"canal", "tavik"}},
                       QJsonObject{{"id", 7}, {"canal", "app"}},
                       QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}});
    }
    void cleanup() { f.stop(); }

    void listsSpacesInBackendOrder() {
        QCOMPARE(names(read()), QStringList({"esp-2:Rooftop Lagune", "7:?", "esp-1:Salle Akwaba"}));
        QCOMPARE(f.backend().lastRequest().apiPath, QStringLiteral("/event/espaces"));
        QVERIFY(read().at(0).isListing());
        QVERIFY(!read().at(1).isListing());
    }

    void dropsItemsThatAreNotObjects() {
        // Of the text, the object and the number, only the object becomes a record; the other two
        // are left out without an error.
        f.backend().answerNext(
            FakeResponse::json(QJsonArray{"texte", QJsonObject{{"id", "a"}, {"nom", "A"}}, 3}),
            "/event/espaces");
        QCOMPARE(names(read()), QStringList({"a:A"}));
    }

    void lastGoodReadServesWhenTheBackendFails_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("server error") << false;
        QTest::newRow("unreachable") << true;
    }
    void lastGoodReadServesWhenTheBackendFails() {
        QFETCH(bool, drop);
        const QStringList first = names(read());
        providers().invalidate(espacesProvider);
        if (drop)
            f.backend().dropNext("/event/espaces", -1);
        else
            f.backend().failNext(500, "/event/espaces", -1);
        QCOMPARE(names(read()), first);
        // Two GETs, one per read: the second did go to the backend and got no good answer, so the
        // equal names come from the stored copy.
        QCOMPARE(f.backend().count("/event/espaces", "GET"), 2);
    }

    void failsWithoutStoredCopy_orOnAnswerThatIsNotAList() {
        f.backend().failNext(503, "/event/espaces");
        QVERIFY_THROWS_EXCEPTION(ApiException, read());
        // An object is refused even though it wraps a list under data: the answer itself must be
        // an array.
        f.backend().answerNext(FakeResponse::json(QJsonObject{{"data", QJsonArray{}}}), "/event/espaces");
        providers().invalidate(espacesProvider);
        QVERIFY_THROWS_EXCEPTION(FormatError, read());
    }
};

QTEST_GUILESS_MAIN(TstEspacesProvider)
#include "tst_espaces_provider.moc"
