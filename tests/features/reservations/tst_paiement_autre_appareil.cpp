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

private slots:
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
        QVERIFY(!ReservationDetailApi::listePaiement(reservation, sent));
    }
};

QTEST_MAIN(TstPaiementAutreAppareil)
#include "tst_paiement_autre_appareil.moc"
