/*
 * Runs the reservations API against a fake backend seeded with two reservations, and checks what
 * it returns, what it sends and what ends up in the offline queue. The tests go through lister and
 * creer, which wait for the answer, so a result or an exception reaches the test directly. Faults
 * are set on the backend before the call. Afterwards the recorded requests and the stored queue
 * are compared with the draft that gala builds.
 */
#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "features/reservations/reservations_api.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/queue_case.h"

#include <QJsonArray>
#include <QTest>

using testenv::await;

namespace {

const QString kPath = QStringLiteral("/event/reservations");

// Joins id and event name so that one string comparison covers both and a failure prints both. The
// seeded record with the numeric id 2 comes out as "2:Mariage".
QStringList events(const QList<ReservationRecord>& rows) {
    QStringList names;
    for (const ReservationRecord& r : rows)
        names << r.id + ":" + r.nomEvenement;
    return names;
}

// The client and event names carry outer spaces, which the tests expect to be gone from the
// request and from the queue label. Guest count and amount are text, so building the request has
// to parse them and can fail.
ReservationDraft gala() {
    ReservationDraft d;
    d.espaceId = QStringLiteral("esp-1");
    d.clientNom = QStringLiteral(" Awa ");
    d.clientTelephone = QStringLiteral("0707");
    d.typeEvenement = QStringLiteral("mariage");
    d.nomEvenement = QStringLiteral("Gala ");
    d.debut = QDateTime(QDate(2026, 6, 13), QTime(9, 30), Qt::UTC);
    // The event runs past midnight: its end has an earlier clock time than its start (01:00
    // against 09:30) but falls on the next day.
    d.fin = QDateTime(QDate(2026, 6, 14), QTime(1, 0), Qt::UTC);
    d.nbInvites = QStringLiteral("25");
    d.montantTotal = QStringLiteral("150000");
    return d;
}

} // namespace

class TstReservationsApi : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // Builds a new API object for each call, so a copy served to a later call has to come from
    // storage outside that object.
    QList<ReservationRecord> lister(std::optional<QString> statut) {
        ReservationsApi api(apiClient());
        return await(api.lister(std::move(statut)));
    }
    offline_queue::SendResult creer(const ReservationDraft& d) {
        ReservationsApi api(apiClient());
        return await(api.creer(d));
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        // One id is a string and the other a number; the listing has to turn both into text.
        f.backend().setCollection(
            kPath,
            QJsonArray{QJsonObject{{"id", "r1"}, {"statut", "OPTION"}, {"nomEvenement", "Anniversaire"}},
                       QJsonObject{{"id", 2}, {"statut", "CONFIRME"}, {"nomEvenement", "Mariage"}}});
    }
    void cleanup() { f.stop(); }

    void listsRecordsByStatus_data() {
        QTest::addColumn<QString>("statut"); // empty: none
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("every status")
            << QString() << QString() << QStringList{"r1:Anniversaire", "2:Mariage"};
        QTest::newRow("one status") << "CONFIRME"
                                    << "statut=CONFIRME" << QStringList{"2:Mariage"};
    }
    void listsRecordsByStatus() {
        QFETCH(QString, statut);
        QFETCH(QString, query);
        // An empty column stands for no filter at all: it becomes nullopt and must give an empty
        // query, while "CONFIRME" must give "statut=CONFIRME".
        const auto rows = lister(statut.isEmpty() ? std::nullopt : std::optional(statut));
        QTEST(events(rows), "rows");
        QCOMPARE(f.backend().lastRequest().apiPath, kPath);
        QCOMPARE(f.backend().lastRequest().rawQuery, query);
    }

    void answersFromTheLastGoodCopy() {
        // This read has to succeed before the faults are set, because it leaves the copy that the
        // next two calls return, one after a dropped request and one after a 503.
        const auto first = lister(std::nullopt);
        f.backend().dropNext(kPath, -1);
        QCOMPARE(lister(std::nullopt), first);
        f.backend().failNext(503, kPath, -1);
        QCOMPARE(lister(std::nullopt), first);
    }

    void unexpectedAnswers_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QStringList>("rows"); // empty with `fails`: a FormatError
        QTest::addColumn<bool>("fails");
        // An array wrapped in an object is not unwrapped: the answer itself must be the array.
        QTest::newRow("object") << QJsonValue(QJsonObject{{"data", QJsonArray{}}}) << QStringList() << true;
        // Only the middle element is kept. "x" and 3 are skipped without failing the whole list,
        // and the missing event name is shown as a dash, which gives "a:—".
        QTest::newRow("elements that are not objects")
            << QJsonValue(QJsonArray{"x", QJsonObject{{"id", "a"}}, 3}) << QStringList{"a:—"} << false;
    }
    void unexpectedAnswers() {
        QFETCH(QJsonValue, answer);
        QFETCH(bool, fails);
        f.backend().answerNext(answer.isArray() ? FakeResponse::json(answer.toArray())
                                                : FakeResponse::json(answer.toObject()),
                               kPath);
        // The failing row has to leave here, since its empty "rows" is a placeholder and not an
        // expected result.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(FormatError, lister(std::nullopt));
            return;
        }
        QTEST(events(lister(std::nullopt)), "rows");
    }

    void creationSentWhenOnline() {
        const offline_queue::SendResult result = creer(gala());
        QVERIFY(!result.queued);
        QVERIFY(result.data.toObject().contains("id"));
        const QList<FakeRequest> posts = f.backend().requestsTo(kPath, "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].jsonObject(), gala().creationRequest());
        // The comparison above has the same conversion on both sides, so it would still pass if
        // trimming were lost. This fixed value would not.
        QCOMPARE(posts[0].jsonObject().value("clientNom"), QJsonValue("Awa"));
        QVERIFY(queue_case::stored().isEmpty());
    }

    void creationQueuedWhenNoAnswer_data() {
        QTest::addColumn<bool>("deviceOffline"); // else: the backend cannot be reached
        QTest::newRow("backend unreachable") << false;
        QTest::newRow("device offline") << true;
    }
    void creationQueuedWhenNoAnswer() {
        QFETCH(bool, deviceOffline);
        // Two ways to get no answer, one where the device reports itself offline and one where the
        // request is dropped. Both must store the same write.
        if (deviceOffline)
            f.env.connectivity->setOffline(true);
        else
            f.backend().dropNext(kPath, -1);
        QVERIFY(creer(gala()).queued);
        const QList<PendingWrite> queued = queue_case::stored();
        // Stops the test if the queue is empty, before the lines below index its first entry.
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].method, QStringLiteral("POST"));
        QCOMPARE(queued[0].path, kPath);
        QCOMPARE(queued[0].kind, QStringLiteral("reservation"));
        // The label is built from the trimmed event name: "Gala " gives "Réservation Gala".
        QCOMPARE(queued[0].label, QStringLiteral("Réservation Gala"));
        QCOMPARE(*queued[0].body, gala().creationRequest());
    }

    void refusalOrUnreadableNumberQueuesNothing() {
        // A 409 is an answer, so the refusal goes to the caller as an exception and the creation
        // is not kept for later.
        f.backend().failNext(409, kPath);
        QVERIFY_THROWS_EXCEPTION(ApiException, creer(gala()));
        ReservationDraft bad = gala();
        bad.montantTotal = QStringLiteral("12,5");
        // Forgets the refused POST above, which would otherwise be counted in the check for zero
        // requests below.
        f.backend().clearRequests();
        // "12,5" cannot be read as an amount, and the error has to come before anything is sent.
        QVERIFY_THROWS_EXCEPTION(NumberFormatError, creer(bad));
        QCOMPARE(f.issuedCount(kPath, "POST"), 0);
        // Covers both failures, as the queue is not emptied between them.
        QVERIFY(queue_case::stored().isEmpty());
    }
};

QTEST_MAIN(TstReservationsApi)
#include "tst_reservations_api.moc"
