#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/clock.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "features/devis/devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/evenement/disputes/dispute_api.h"
#include "support/fake_disputes.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/widgets/action_tile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kTransactions = u"/event/finance/transactions"_s;
const QString kReservation = u"/event/reservations/r1"_s;

// How the user's retry of a write whose answer was lost is turned away
// before the backend looks at its key: a 503 of an overloaded backend (or
// its proxy), no connection at all for a moment (a restart of the server,
// the network coming back), or a token expired meanwhile whose renewal fails
// for the moment.
void armTurnedAway(FakeBackend& backend, const QString& retry, const QString& path) {
    if (retry == u"503"_s)
        backend.inject({.kind = FakeBackend::Fault::Kind::Respond,
                        .response = FakeResponse::error(503, u"Service indisponible"_s),
                        .pathContains = path,
                        .method = "POST"});
    if (retry == u"refused"_s)
        ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
    if (retry == u"renewal"_s) {
        // The token has expired meanwhile: the retry is refused (401) and the
        // renewal it asks meets a backend that is momentarily unavailable.
        backend.expireAccessTokens();
        backend.failNext(503, u"/auth/refresh"_s);
    }
}

// The backend's reads fail meanwhile, so that nothing read shows where the
// first sending stands: only its key can.
void failReadsOf(FakeBackend& backend, const QString& path) {
    backend.inject({.kind = FakeBackend::Fault::Kind::Respond,
                    .response = FakeResponse::error(500, u"Erreur simulée"_s),
                    .pathContains = path,
                    .method = "GET",
                    .count = -1});
}

void retryTurnedAwayRows() {
    QTest::addColumn<QString>("retry");
    QTest::newRow("nouvel essai répondu 503") << u"503"_s;
    QTest::newRow("nouvel essai, connexion refusée") << u"refused"_s;
    QTest::newRow("nouvel essai, renouvellement indisponible") << u"renewal"_s;
}

std::exception_ptr failureOf(QCoro::Task<> task) {
    try {
        testenv::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A POST sent as a client of its own would send it: `access`'s bearer and `key`.
std::pair<int, QJsonObject> rawPost(FakeBackend& backend, const QString& path, const QJsonObject& body,
                                    const QString& access, const QByteArray& key) {
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(backend.baseUrl().toString() + path));
    request.setRawHeader("Authorization", "Bearer " + access.toUtf8());
    request.setRawHeader("Idempotency-Key", key);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    testenv::waitFor([reply] { return reply->isFinished(); });
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll()).object()};
}

} // namespace

// A write whose answer was lost (carried out), retried by the user under its
// key; that retry is turned away before the backend reads the key. The retry
// says nothing of the first sending, which may have landed: the key must stay
// until something shows where the first sending stands.
class TstRetryTurnedAway : public QObject {
    Q_OBJECT

    DevisFixture f;
    ReservationDetailScreen* screen = nullptr;

    int activeReservationsOf(const QString& reference) const {
        int n = 0;
        for (const QJsonValue& v : f.backend().collection(u"/event/reservations"_s)) {
            const QJsonObject r = v.toObject();
            n += r.value("notes").toString().contains(reference) && r.value("statut").toString() != "ANNULE";
        }
        return n;
    }

private slots:
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // "Acompte" 100 000 is recorded on the reservation; its answer is lost and
    // the reservation cannot be read back (the backend fails its reads), so the
    // tab says "Enregistrement incertain" and keeps the form. The user taps
    // "Enregistrer" again: turned away. Once the backend answers again, the
    // user taps "Enregistrer" a third time, the form as it stands.
    //
    // Found: the turned-away retry drops both the payment kept as sent and its
    // key; the third tap makes a new payment (a new moment, a new key), and the
    // backend records 100 000 twice for one payment; the tab says "Paiement
    // enregistré".
    void aPaymentRetriedIntoATurnedAwaySendingIsRecordedOnce_data() { retryTurnedAwayRows(); }
    void aPaymentRetriedIntoATurnedAwaySendingIsRecordedOnce() {
        QFETCH(QString, retry);
        f.start();
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        f.backend().loseAnswerNext(kTransactions);
        // The read-back after the loss and the tab's reload both fail.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(500, u"Erreur simulée"_s),
                            .pathContains = kReservation,
                            .method = "GET",
                            .count = 2});
        DetailFixture::payAcompte(tab);
        QTRY_COMPARE(testenv::shownSnack(), QString::fromUtf8(write_faults::kUncertain));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(f.acomptes(), 1);
        QCOMPARE(tab->findChild<QLineEdit*>(u"montant"_s)->text(), u"100000"_s);

        armTurnedAway(f.backend(), retry, kTransactions);
        failReadsOf(f.backend(), kReservation);
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        QTest::mouseClick(tab->findChild<QPushButton*>(u"enregistrer"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        const QString secondSaid = testenv::shownSnack();
        f.backend().clearFaults();
        f.backend().configureApp();
        QCOMPARE(f.acomptes(), 1);
        // The first payment may be there: the user is told so, never "Échec".
        QCOMPARE(secondSaid, QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(tab->findChild<QLineEdit*>(u"montant"_s)->text(), u"100000"_s);

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        QTest::mouseClick(tab->findChild<QPushButton*>(u"enregistrer"_s), Qt::LeftButton);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        const QList<FakeRequest> posts = f.backend().requestsTo(kTransactions, "POST");
        QVERIFY2(
            f.acomptes() == 1,
            qPrintable(
                u"one payment typed once, recorded %1 times; the retry said \"%2\", then \"%3\"; keys %4"_s
                    .arg(f.acomptes())
                    .arg(secondSaid, testenv::shownSnack(),
                         posts.first().header("Idempotency-Key") == posts.last().header("Idempotency-Key")
                             ? u"the same"_s
                             : u"first and last differ"_s)));
    }

    // The same schedule through the client's own keys: a reply "Merci" to a
    // customer's dispute, its answer lost, retried into a turned-away sending,
    // then sent again with nothing read meanwhile. Found: the customer gets
    // "Merci" twice.
    void aReplyRetriedIntoATurnedAwaySendingIsSentOnce_data() { retryTurnedAwayRows(); }
    void aReplyRetriedIntoATurnedAwaySendingIsSentOnce() {
        QFETCH(QString, retry);
        f.start();
        FakeDisputes disputes(f.backend());
        const QString id = disputes
                               .add(QJsonObject{{"status", "awaiting_host"},
                                                {"statusLabel", "En attente de votre réponse"},
                                                {"messages", QJsonArray{}}})
                               .value("id")
                               .toVariant()
                               .toString();
        const QString messages = u"/host/disputes/"_s + id + u"/messages"_s;
        f.backend().loseAnswerNext(messages);
        QVERIFY(uncertainWrite(failureOf(dispute_api::repondre(id, u"Merci"_s, {}))));

        armTurnedAway(f.backend(), retry, messages);
        const std::exception_ptr turnedAway = failureOf(dispute_api::repondre(id, u"Merci"_s, {}));
        QVERIFY(uncertainWrite(turnedAway));
        f.backend().configureApp();

        testenv::await(dispute_api::repondre(id, u"Merci"_s, {}));
        const int replies =
            int(f.backend().item(QLatin1String(FakeDisputes::kPath), id).value("messages").toArray().size());
        QVERIFY2(replies == 1, qPrintable(u"one reply, the customer got %1"_s.arg(replies)));
    }

    // A signed quote converted; the conversion's answer is lost (the
    // reservation is made) and its read-back fails, so the quote says
    // "Enregistrement incertain". "Convertir" again: turned away. Once the
    // backend answers again, "Convertir" a third time.
    //
    // Found: the turned-away retry drops the conversion's key; the third try
    // is taken for a first one, reads the quote's reservations again (the one
    // made is now taken for one that was there before) and posts under a new
    // key: the backend holds two reservations of the quote, and the screen
    // says "Réservation créée depuis le devis ✓".
    void aConversionRetriedIntoATurnedAwaySendingMakesOneReservation_data() { retryTurnedAwayRows(); }
    void aConversionRetriedIntoATurnedAwaySendingMakesOneReservation() {
        QFETCH(QString, retry);
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
        const Devis d = DevisFixture::wedding(DevisStatut::signe);
        f.storeDevis({d});
        auto* quote = new DevisDetailScreen(d.id);
        f.nav()->push(new QWidget);
        f.nav()->push(quote);
        QTRY_VERIFY(quote->devis());
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .pathContains = u"/event/reservations"_s,
                            .method = "POST"});
        f.backend().failReadAfterWrite(u"/event/reservations"_s, u"/event/reservations"_s);
        f.tap(quote->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), QString::fromUtf8(write_faults::kUncertain));
        QTRY_VERIFY(!quote->isBusy());
        QCOMPARE(activeReservationsOf(d.reference), 1);

        armTurnedAway(f.backend(), retry, u"/event/reservations"_s);
        failReadsOf(f.backend(), u"/event/reservations"_s);
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        f.tap(quote->findChild<ActionTile*>("convertir"));
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!quote->isBusy());
        const QString secondSaid = testenv::shownSnack();
        f.backend().clearFaults();
        f.backend().configureApp();
        QCOMPARE(secondSaid, QString::fromUtf8(write_faults::kUncertain));

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        f.tap(quote->findChild<ActionTile*>("convertir"));
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!quote->isBusy());
        QVERIFY2(
            activeReservationsOf(d.reference) == 1,
            qPrintable(u"one conversion, %1 reservations of the quote; the retry said \"%2\", then \"%3\""_s
                           .arg(activeReservationsOf(d.reference))
                           .arg(secondSaid, testenv::shownSnack())));
    }

    // The client's own keys, creation by creation: one whose answer was lost,
    // retried into a turned-away sending, then sent again, is made once.
    void aCreationRetriedIntoATurnedAwaySendingIsMadeOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("retry");
        const QList<std::pair<QString, QJsonObject>> creations{
            {u"/event/espaces"_s, {{"nom", "Salle A"}}},
            {u"/event/reservations"_s, {{"nomEvenement", "Baptême Yao"}, {"espaceId", "esp-1"}}},
            {kTransactions, {{"libelle", "Location chaises"}, {"montant", 25000}, {"type", "SORTIE"}}}};
        for (const auto& [path, body] : creations)
            for (const QString& retry : {u"503"_s, u"refused"_s, u"renewal"_s})
                QTest::addRow("%s, %s", qPrintable(path), qPrintable(retry)) << path << body << retry;
    }
    void aCreationRetriedIntoATurnedAwaySendingIsMadeOnce() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, retry);
        f.start();
        f.backend().setCollection(path, {});
        f.backend().loseAnswerNext(path);
        QVERIFY(
            uncertainWrite(failureOf([&]() -> QCoro::Task<> { co_await apiClient().post(path, body); }())));
        armTurnedAway(f.backend(), retry, path);
        QVERIFY(
            uncertainWrite(failureOf([&]() -> QCoro::Task<> { co_await apiClient().post(path, body); }())));
        f.backend().configureApp();
        testenv::await(apiClient().post(path, body));
        QCOMPARE(int(f.backend().collection(path).size()), 1);
    }

    // Held: a reservation sent at once, its answer lost (its replay at once's
    // too), waits in the queue under its key; the queue's replay turned away
    // the same ways leaves it there under that key, and the next replay makes
    // it once.
    void aQueuedReservationReplayedIntoATurnedAwaySendingIsMadeOnce_data() { retryTurnedAwayRows(); }
    void aQueuedReservationReplayedIntoATurnedAwaySendingIsMadeOnce() {
        QFETCH(QString, retry);
        f.start();
        const QString path = u"/event/reservations"_s;
        const QJsonObject body{{"nomEvenement", "Baptême Yao"}, {"espaceId", "esp-1"}};
        f.backend().loseAnswerNext(path, 2);
        const offline_queue::SendResult first = testenv::await(offline_queue::sendOrQueue(
            providers(), path, body, u"Réservation Baptême Yao"_s, u"reservation"_s));
        QVERIFY(first.queued);
        const std::shared_ptr<OfflineQueueNotifier> queue =
            providers().read(pendingWritesProvider.notifier());
        armTurnedAway(f.backend(), retry, path);
        try {
            testenv::await(queue->synchroniser());
        } catch (...) {
        }
        f.backend().configureApp();
        testenv::await(queue->synchroniser());
        int made = 0;
        for (const QJsonValue& v : f.backend().collection(path))
            made += v.toObject().value("nomEvenement").toString() == u"Baptême Yao"_s;
        QCOMPARE(made, 1);
        QList<QByteArray> keys;
        for (const FakeRequest& post : f.backend().requestsTo(path, "POST"))
            keys << post.header("Idempotency-Key");
        QCOMPARE(keys.size() >= 2, true);
        QCOMPARE(keys.first(), keys.last());
    }

    // A key is the caller's and stands for one write (method and path): the
    // same key on another path is refused (422), never answered with the first
    // write's answer, and another account's key is its own. Under the same key
    // another body gets the first answer and carries nothing out: a full value
    // (a product's stock) is sent again under its action's key with a value
    // read again, and must not be applied twice.
    void aKeyStandsForOneWriteOfOneCaller_data() {
        QTest::addColumn<QString>("second");
        QTest::newRow("autre corps, même compte") << u"body"_s;
        QTest::newRow("autre chemin, même compte") << u"path"_s;
        QTest::newRow("même écriture, autre compte") << u"account"_s;
    }
    void aKeyStandsForOneWriteOfOneCaller() {
        QFETCH(QString, second);
        f.start();
        const QString awa = f.backend().issueTokens(u"awa@ex.ci"_s).access;
        const QString bob = f.backend().issueTokens(u"bob@ex.ci"_s).access;
        const auto [firstStatus, first] =
            rawPost(f.backend(), u"/event/espaces"_s, {{"nom", "Salle A"}}, awa, "cle-partagee");
        QCOMPARE(firstStatus, 201);
        const qsizetype spaces = f.backend().collection(u"/event/espaces"_s).size();
        const QString path = second == u"path"_s ? u"/event/equipe/invitations"_s : u"/event/espaces"_s;
        const QJsonObject body = second == u"body"_s   ? QJsonObject{{"nom", "Salle B"}}
                                 : second == u"path"_s ? QJsonObject{{"nom", "Awa"}, {"role", "caissier"}}
                                                       : QJsonObject{{"nom", "Salle A"}};
        const auto [status, answer] =
            rawPost(f.backend(), path, body, second == u"account"_s ? bob : awa, "cle-partagee");
        if (second == u"body"_s) {
            QCOMPARE(status, firstStatus);
            QCOMPARE(answer, first);
            QCOMPARE(f.backend().collection(u"/event/espaces"_s).size(), spaces);
            return;
        }
        QVERIFY2(!(status / 100 == 2 && answer == first),
                 qPrintable(u"answered %1 with the first request's answer (%2)"_s.arg(status).arg(
                     QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)))));
    }
};

QTEST_MAIN(TstRetryTurnedAway)
#include "tst_retry_turned_away.moc"
