#include "detail_fixture.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include "core/api/api_client.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservations_api.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// A payment whose answer was lost, then a read of the reservations' list (the
// list screen, filtered or a page of it) that does not hold the reservation:
// that read shows nothing of the payment, yet it drops the payment's key. The
// reservation opened again from its last good copy (the backend out of reach
// for that read) does not list it either, and the same payment typed again goes
// as a new one under a new key: the backend records it twice.
class TstPaiementListeRelue : public QObject {
    Q_OBJECT

    DetailFixture f;
    ReservationDetailScreen* screen = nullptr;

    _PaiementsTab* openTab() { return f.openPaiements(screen); }
    static void pay(_PaiementsTab* tab) { DetailFixture::payAcompte(tab); }
    int ours() const { return f.acomptes(); }
    QList<QByteArray> keysSent() const {
        QList<QByteArray> keys;
        for (const FakeRequest& post : f.backend().requestsTo("/event/finance/transactions", "POST"))
            keys << post.header("Idempotency-Key");
        return keys;
    }
    static bool keyHeld(const QString& libelle, const QString& montant) {
        return PaiementsIncertains("r1")
            .key(reservation_detail::paiementAction(libelle, montant, "especes"))
            .pending();
    }
    static void type(_PaiementsTab* tab, const QString& libelle, const QString& montant) {
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        tab->findChild<QLineEdit*>("libelle")->setText(libelle);
        tab->findChild<QLineEdit*>("montant")->setText(montant);
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
    }
    // A write by another device: its own connection and session.
    void deleteElsewhere(const QString& path) {
        QNetworkAccessManager device;
        QNetworkRequest request(QUrl(f.backend().baseUrl().toString() + path));
        request.setRawHeader("Authorization", "Bearer " + f.backend().issueTokens().access.toUtf8());
        QNetworkReply* reply = device.deleteResource(request);
        QTRY_VERIFY(reply->isFinished());
        delete reply;
    }
    void failReservationReads(int count) {
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(503, "Service indisponible"),
                            .pathContains = "/event/reservations/r1",
                            .method = "GET",
                            .count = count});
    }

    // The payment lands, its answer is lost; the read-back and the tab's own
    // reload after the uncertain message cannot reach the reservation.
    bool payLost(_PaiementsTab* tab) {
        const int reads = f.backend().count("/event/reservations/r1", "GET");
        f.backend().loseAnswerNext("/event/finance/transactions");
        failReservationReads(2);
        pay(tab);
        const bool said =
            testenv::waitFor([] { return testenv::shownSnack() == write_faults::kUncertain; }) &&
            testenv::waitFor([&] {
                return f.backend().count("/event/reservations/r1", "GET") == reads + 2 && !tab->isBusy();
            });
        testenv::runPosted();
        return said && ours() == 1;
    }

private slots:
    void cleanup() { f.stop(); }

    // then: what happens between the uncertain message and the payment typed
    // again, besides the list read ("" : nothing; "restart": the program is
    // stopped and started again).
    void theListReadDoesNotMakeThePaymentTwice_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("statut"); // the list's filter; empty: a page without r1; "-": no list read
        QTest::newRow("liste filtrée") << ""
                                       << "CONFIRME";
        QTest::newRow("page sans la réservation") << ""
                                                  << "";
        QTest::newRow("redémarrage, liste filtrée") << "restart"
                                                    << "CONFIRME";
        // Without the list's read the same key goes again: one payment.
        QTest::newRow("sans la liste") << ""
                                       << "-";
        QTest::newRow("redémarrage, sans la liste") << "restart"
                                                    << "-";
    }
    void theListReadDoesNotMakeThePaymentTwice() {
        QFETCH(QString, then);
        QFETCH(QString, statut);
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        const int shownBefore = int(tab->transactions().size());
        QVERIFY(payLost(tab));
        QCOMPARE(int(tab->transactions().size()), shownBefore);

        // The user leaves the reservation for the list.
        f.nav()->pop();
        testenv::runPosted();
        if (then == "restart") {
            f.closeWindow();
            f.restartProviders();
            f.nav()->show();
        }
        if (statut.isEmpty())
            f.backend().answerNext(FakeResponse::json(QJsonArray{}), "/event/reservations", 1);
        if (statut != "-")
            testenv::await(ReservationsApi(apiClient())
                               .lister(statut.isEmpty() ? std::nullopt : std::optional<QString>(statut)));

        // Back to the reservation while the backend cannot be reached for it:
        // the last good copy, without the payment.
        failReservationReads(1);
        tab = openTab();
        QVERIFY(tab);
        QCOMPARE(int(tab->transactions().size()), shownBefore);

        // The same payment typed again: the one the backend holds is that payment.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        pay(tab);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 1);
        const QList<QByteArray> keys = keysSent();
        QVERIFY(keys.size() >= 2);
        QCOMPARE(keys.last(), keys.first());
    }

    // A payment whose answer was lost, then another payment of the same
    // reservation (the caution, paid meanwhile) recorded and answered, then
    // the first typed again: the reservation keeps one key, and the second
    // payment took its place, so the first goes again under a new key.
    void anotherPaymentBetweenKeepsTheFirstOnce() {
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        const int readsBefore = f.backend().count("/event/reservations/r1", "GET");
        QVERIFY(payLost(tab));

        // The caution, answered; the tab's reload after it cannot reach the
        // reservation.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        failReservationReads(1);
        tab->findChild<QLineEdit*>("libelle")->setText("Caution");
        tab->findChild<QLineEdit*>("montant")->setText("50000");
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QTRY_COMPARE(f.backend().count("/event/reservations/r1", "GET"), readsBefore + 3);
        testenv::runPosted();

        // The first payment, typed again.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        pay(tab);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 1);
    }
    // Held: the answer lost before the payment landed, another device records
    // the same payment (label, amount, mode) and the tab's reload lists it:
    // that one is not taken for this device's, whose retry is made.
    void theSamePaymentFromAnotherDeviceIsItsOwn() {
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/finance/transactions",
                            .method = "POST"});
        // The read-back fails; the tab's reload after the message is held.
        failReservationReads(1);
        f.backend().holdNext("/event/reservations/r1", "GET");
        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(), QString(write_faults::kUncertain));
        QTRY_COMPARE(f.backend().heldCount(), 1);
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 0);
        // Another device's payment, typed the same, recorded while the reload is held.
        QJsonObject other = reservation_detail::paiement("Acompte", "100000", "especes", "r1", "autre");
        other.insert("datePaiement", "2025-05-02T09:30:00.000Z");
        QNetworkAccessManager device;
        QNetworkRequest request(QUrl(f.backend().baseUrl().toString() + "/event/finance/transactions"));
        request.setRawHeader("Authorization", "Bearer " + f.backend().issueTokens().access.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = device.post(request, QJsonDocument(other).toJson());
        QTRY_VERIFY(reply->isFinished());
        delete reply;
        // The held reload was carried out before it; read again.
        f.backend().releaseHeld();
        screen->refresh();
        QTRY_COMPARE(int(tab->transactions().size()),
                     int(f.backend().collection("/event/finance/transactions").size()));
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 2);
    }

    // A payment whose answer was lost, then a read of the reservation made
    // elsewhere (its key goes), then the tab opened again from the last good
    // copy, which does not list it: the same payment typed again is looked for
    // first, whatever tab sent it.
    //
    // meanwhile               | the read before sending | said        | sent      | ours
    // ------------------------|-------------------------|-------------|-----------|-----
    // nothing                 | lists it                | recorded    | nothing   | 1
    // another device deletes  | does not list it        | recorded    | new key   | 1
    // nothing                 | fails                   | uncertain   | nothing   | 1
    void aReopenedTabReadsBeforeSendingAgain_data() {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("sent");
        const QString recorded = "Paiement enregistré";
        QTest::newRow("relue, présent") << false << false << recorded << false;
        QTest::newRow("relue, supprimé ailleurs") << true << false << recorded << true;
        QTest::newRow("relecture impossible") << false << true << QString(write_faults::kUncertain) << false;
    }
    void aReopenedTabReadsBeforeSendingAgain() {
        QFETCH(bool, deleted);
        QFETCH(bool, readFails);
        QFETCH(QString, said);
        QFETCH(bool, sent);
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        const int shownBefore = int(tab->transactions().size());
        QVERIFY(payLost(tab));
        QVERIFY(keyHeld("Acompte", "100000"));
        // The page left is gone, and with it the reservation's read: opened
        // again, the tab reads it anew.
        const QPointer<ReservationDetailScreen> left(screen);
        f.nav()->pop();
        QTRY_VERIFY(!left);

        // Another screen reads the reservation: the key goes with that answer.
        testenv::await(apiClient().get("/event/reservations/r1"));
        QVERIFY(!keyHeld("Acompte", "100000"));
        if (deleted) {
            QString id;
            for (const QJsonValue& t : f.backend().collection("/event/finance/transactions"))
                if (t["libelle"].toString() == "Acompte")
                    id = t["id"].toVariant().toString();
            deleteElsewhere("/event/finance/transactions/" + id);
            QCOMPARE(ours(), 0);
        }

        // Opened from the last good copy; then the read before sending and the
        // reload after an uncertain message fail where the row says so.
        failReservationReads(readFails ? 3 : 1);
        tab = openTab();
        QVERIFY(tab);
        QCOMPARE(int(tab->transactions().size()), shownBefore);
        const QList<QByteArray> before = keysSent();
        type(tab, "Acompte", "100000");
        QTRY_COMPARE(testenv::shownSnack(), said);
        QTRY_VERIFY(!tab->isBusy());
        const QList<QByteArray> after = keysSent();
        QCOMPARE(after.size(), before.size() + (sent ? 1 : 0));
        if (sent)
            QVERIFY(!before.contains(after.last()));
        QCOMPARE(ours(), 1);
        QTRY_COMPARE(tab->findChild<QLineEdit*>("montant")->text().isEmpty(), !readFails);
    }

    // Two payments of the reservation whose answers are both lost: each keeps
    // its own key. The first typed again goes under its first key; the reload
    // after it lists both, and the second is recorded as well, nothing more
    // being sent for it.
    void twoLostPaymentsKeepTheirKeys() {
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QVERIFY(payLost(tab));
        const int reads = f.backend().count("/event/reservations/r1", "GET");
        f.backend().loseAnswerNext("/event/finance/transactions");
        failReservationReads(2);
        type(tab, "Caution", "50000");
        QTRY_COMPARE(testenv::shownSnack(), QString(write_faults::kUncertain));
        QTRY_COMPARE(f.backend().count("/event/reservations/r1", "GET"), reads + 2);
        QTRY_VERIFY(!tab->isBusy());
        QVERIFY(keyHeld("Acompte", "100000"));
        QVERIFY(keyHeld("Caution", "50000"));
        QCOMPARE(PaiementsIncertains("r1").all().size(), 2);

        type(tab, "Acompte", "100000");
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        const QList<QByteArray> keys = keysSent();
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys.last(), keys.first());
        QVERIFY(keys[1] != keys[0]);
        // The reload lists both: the caution's outcome is known too.
        QTRY_VERIFY(PaiementsIncertains("r1").all().isEmpty());
        QVERIFY(!keyHeld("Caution", "50000"));
        QCOMPARE(ours(), 1);
        int cautions = 0;
        for (const QJsonValue& t : f.backend().collection("/event/finance/transactions"))
            cautions += t["libelle"].toString() == "Caution";
        QCOMPARE(cautions, 1);
        QCOMPARE(f.backend().requestsTo("/event/finance/transactions", "POST").size(), 3);
    }
};

QTEST_MAIN(TstPaiementListeRelue)
#include "tst_paiement_liste_relue.moc"
