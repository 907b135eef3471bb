#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "support/api_fixture.h"
#include "support/fake_reservations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using testenv::await;
using testenv::failureOf;

namespace {
const QString kEspaces = QStringLiteral("/event/espaces");
const QString kPhotos = QStringLiteral("/event/espaces/1/photos");
const QString kPhoto = QStringLiteral("/event/espaces/1/photos/p1");
const QString kReservations = QStringLiteral("/event/reservations");
const QString kStatut = QStringLiteral("/event/reservations/r1/statut");

void setStatut(FakeBackend& backend, const QString& statut) {
    backend.setCollection(kReservations,
                          {QJsonObject{{"id", "r1"}, {"nom", "Mariage Diallo"}, {"statut", statut}}});
}

QCoro::Task<QJsonValue> deletePhoto() {
    return apiClient().del(kPhoto);
}
} // namespace

// A write of a record of a sub-collection ("/espaces/1/photos/p1") whose answer
// was lost, then a read of the collection above it ("/espaces", which holds
// espace 1 but shows nothing of its photos), then the user's retry.
class TstParentListKeys : public QObject {
    Q_OBJECT

    testenv::ApiFixture api;
    std::unique_ptr<FakeBackend>& backend = api.backend;

private slots:
    void init() {
        QVERIFY(api.start());
        backend->setCollection(kEspaces, {QJsonObject{{"id", "1"}, {"nom", "Salle A"}}});
        backend->setCollection(kPhotos, {QJsonObject{{"id", "p1"}, {"legende", "Hall"}}});
    }

    void cleanup() { api.stop(); }

    // Schedule: the photo's deletion lands, its answer is lost (Qt's own
    // resend too); the espaces list is read (whole, or filtered and holding
    // espace 1); the user deletes the photo again. The espaces list never
    // showed the photo, so the retry is the same action: it must carry the
    // first sending's key and get its answer back. Found: the read of the list
    // above dropped the key, the retry goes with a new one, and a deletion
    // that landed is told as "Ressource introuvable".
    void aListAboveTheSubCollectionKeepsTheKey_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("list read whole") << QString();
        QTest::newRow("list filtered") << QStringLiteral("nom=Salle A");
    }
    void aListAboveTheSubCollectionKeepsTheKey() {
        QFETCH(QString, query);
        backend->closeUnansweredNext(kPhoto, 2);
        const std::exception_ptr lost = failureOf(deletePhoto());
        QVERIFY(lost);
        QVERIFY(uncertainWrite(lost));
        QCOMPARE(backend->requestsTo(kPhoto, "DELETE").size(), 2);
        const QByteArray firstKey = backend->requestsTo(kPhoto, "DELETE").first().header("Idempotency-Key");
        QVERIFY(!firstKey.isEmpty());

        QueryParams params;
        if (!query.isEmpty())
            params.insert(query.section(QLatin1Char('='), 0, 0), query.section(QLatin1Char('='), 1));
        const QJsonValue listed = await(apiClient().get(kEspaces, params));
        QCOMPARE(listed.toArray().size(), 1); // espace 1, nothing of its photos

        const std::exception_ptr retry = failureOf(deletePhoto());
        const QByteArray retryKey = backend->requestsTo(kPhoto, "DELETE").last().header("Idempotency-Key");
        QVERIFY2(!retry, qPrintable(retry ? userMessage(retry) : QString()));
        QCOMPARE(retryKey, firstKey);
    }

    // Schedule: "CONFIRME" lands, its answer is lost (Qt's resend too);
    // another device sets "ANNULE"; the user reads the reservation (its detail,
    // or the list holding it), sees "ANNULE", and confirms again. That read
    // showed where the reservation stands, so the confirmation is a new action
    // and must be carried out. Found: the detail's read no longer drops the
    // key of its "/statut" write, the confirmation goes under the first key,
    // the backend answers the first one's outcome again: told as done, the
    // reservation stays "ANNULE". The list holding it does drop it.
    void aReadOfTheRecordSettlesItsStatusWrite_data() {
        QTest::addColumn<QString>("read");
        QTest::newRow("its detail") << QStringLiteral("/event/reservations/r1");
        QTest::newRow("the list holding it") << kReservations;
    }
    void aReadOfTheRecordSettlesItsStatusWrite() {
        QFETCH(QString, read);
        FakeReservations reservations(*backend);
        setStatut(*backend, QStringLiteral("OPTION"));
        const QJsonObject confirme{{"statut", "CONFIRME"}};
        backend->closeUnansweredNext(kStatut, 2);
        const std::exception_ptr lost = failureOf(apiClient().patch(kStatut, confirme));
        QVERIFY(uncertainWrite(lost));
        QCOMPARE(backend->item(kReservations, QStringLiteral("r1")).value("statut").toString(),
                 QStringLiteral("CONFIRME"));

        setStatut(*backend, QStringLiteral("ANNULE")); // another device
        const QJsonValue seen = await(apiClient().get(read));
        QVERIFY(QJsonDocument(seen.isArray() ? seen.toArray().first().toObject() : seen.toObject())
                    .toJson()
                    .contains("ANNULE"));

        const std::exception_ptr again = failureOf(apiClient().patch(kStatut, confirme));
        QVERIFY(!again);
        QCOMPARE(backend->item(kReservations, QStringLiteral("r1")).value("statut").toString(),
                 QStringLiteral("CONFIRME"));
    }
};

QTEST_MAIN(TstParentListKeys)
#include "tst_parent_list_keys.moc"
