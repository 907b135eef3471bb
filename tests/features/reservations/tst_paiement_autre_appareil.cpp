#include "detail_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include "features/reservations/reservation_detail.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// A payment whose answer was lost and which never landed must not be taken
// for another device's payment of the same label, amount and mode recorded
// in the same second or the next one: the read-back would say "Paiement
// enregistré", settle the key and clear the form, and the backend would hold
// only the other device's payment.
class TstPaiementAutreAppareil : public QObject {
    Q_OBJECT

    DetailFixture f;
    ReservationDetailScreen* screen = nullptr;

    // A payment the backend carried out for another device, kept as its
    // ledger route keeps one: in the ledger and in its reservation.
    void recordedElsewhere(const QJsonObject& theirs) {
        const QJsonObject created = f.backend().add("/event/finance/transactions", theirs);
        QJsonArray all = f.backend().collection("/event/reservations");
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject r = all[i].toObject();
            if (r.value("id").toString() != theirs.value("reservationId").toString())
                continue;
            QJsonArray paid = r.value("transactions").toArray();
            paid.append(QJsonObject{{"id", created.value("id")},
                                    {"libelle", theirs.value("libelle")},
                                    {"montant", theirs.value("montant")},
                                    {"modePaiement", theirs.value("modePaiement")},
                                    {"datePaiement", theirs.value("datePaiement")}});
            r.insert("transactions", paid);
            r.insert("acompteVerse", r.value("acompteVerse").toDouble() + theirs.value("montant").toDouble());
            all[i] = r;
        }
        f.backend().setCollection("/event/reservations", all);
    }

private slots:
    void cleanup() { f.stop(); }

    void anotherDevicesPaymentIsNotOurs_data() {
        QTest::addColumn<QJsonArray>("listed");
        QTest::addColumn<QTime>("sentAt");
        const auto payment = [](const char* libelle, const char* moment) {
            return QJsonObject{{"libelle", libelle},
                               {"montant", 100000},
                               {"modePaiement", "especes"},
                               {"datePaiement", moment}};
        };
        // The reservation lists its moments to the millisecond (the caution's
        // shows it); the other device wrote its moment to the whole second.
        QTest::newRow("liste à la milliseconde, autre paiement à .000")
            << QJsonArray{payment("Caution", "2025-06-01T09:10:12.387Z"),
                          payment("Acompte", "2025-06-01T09:30:01.000Z")}
            << QTime(9, 30, 1, 400);
        // A column kept to the second cuts: ours would be 09:30:00; 09:30:01
        // is a payment made up to 1.36 s after ours was sent.
        QTest::newRow("colonne à la seconde, paiement de la seconde suivante")
            << QJsonArray{payment("Acompte", "2025-06-01T09:30:01Z")} << QTime(9, 30, 0, 640);
    }
    void anotherDevicesPaymentIsNotOurs() {
        QFETCH(QJsonArray, listed);
        QFETCH(QTime, sentAt);
        // Ours, sent at `sentAt`, never carried out.
        const QJsonObject sent = reservation_detail::paiement("Acompte", "100000", "especes", "r1", "u",
                                                              QDateTime(QDate(2025, 6, 1), sentAt, Qt::UTC));
        const QJsonObject reservation{{"id", "r1"}, {"transactions", listed}};
        // The same list as "second rounded" in tst_reservation_detail, ours
        // landed in a column that rounds: a list to the second cannot tell.
        QEXPECT_FAIL("colonne à la seconde, paiement de la seconde suivante",
                     "a list to the second cannot tell a rounded moment of ours from the next second's",
                     Abort);
        QVERIFY(!ReservationDetailApi::listePaiement(reservation, sent));
    }

    // Schedule: "Acompte" 100 000 typed and recorded on this device; the
    // connection is cut before the backend carries it out. In that same
    // second another device records its own "Acompte" 100 000 in cash, its
    // moment written to the whole second. The read-back after the loss finds
    // the other device's payment and the tab says "Paiement enregistré", the
    // form cleared: the backend holds one payment, not ours.
    void ourLostPaymentIsNotReportedRecordedOnAnotherDevicesPayment() {
        f.start();
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/finance/transactions",
                            .method = "POST"});
        QMetaObject::Connection other = QObject::connect(
            &f.backend(), &FakeBackend::requestReceived, &f.backend(), [this](const FakeRequest& request) {
                if (request.method != "POST" || request.apiPath != "/event/finance/transactions")
                    return;
                QJsonObject theirs = request.jsonObject();
                const QDateTime at =
                    QDateTime::fromString(theirs.value("datePaiement").toString(), Qt::ISODateWithMs);
                theirs.insert("datePaiement", at.addMSecs(-at.time().msec()).toString(Qt::ISODateWithMs));
                theirs.insert("recordedByUserId", "autre-appareil");
                recordedElsewhere(theirs);
            });
        DetailFixture::payAcompte(tab);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        QObject::disconnect(other);
        testenv::runPosted();
        QCOMPARE(f.acomptes(), 1); // the other device's only
        // The reservation lists only the other device's payment, to the
        // second: nothing in it tells it from ours cut to the second.
        QEXPECT_FAIL("", "a list holding moments only to the second cannot tell it from ours", Abort);
        QCOMPARE(testenv::shownSnack(), QString::fromUtf8(write_faults::kUncertain));
    }
};

QTEST_MAIN(TstPaiementAutreAppareil)
#include "tst_paiement_autre_appareil.moc"
