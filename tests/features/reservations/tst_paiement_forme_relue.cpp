#include "detail_fixture.h"
#include "support/round_trip.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include "core/api/api_client.h"
#include "features/reservations/reservation_detail.h"

#include <QJsonArray>
#include <QLineEdit>

// A reservation's payments as a backend may list them: with "createdAt" in
// place of "datePaiement", a moment without its milliseconds, an amount as a
// decimal column's text. The tab reads and lists such a payment, so whatever
// looks for a payment whose answer was lost must find it there too.
class TstPaiementFormeRelue : public QObject {
    Q_OBJECT

    DetailFixture f;
    ReservationDetailScreen* screen = nullptr;

    int ours() const { return f.acomptes(); }

    // The reservation as such a backend sends it: every amount of it, and of
    // its payments, written as `format` makes it (an empty one keeps numbers);
    // each payment's moment as `date` says: "" as sent, "createdAt" the moment
    // sent kept under that name in place of "datePaiement", "seconde" the
    // moment sent without its milliseconds.
    void served(const QString& format, const QString& date) {
        f.backend().route("GET", "/event/reservations/:id", [this, format, date](const FakeRequest& request) {
            QJsonObject resa = f.backend().item("/event/reservations", request.params.value("id"));
            if (resa.isEmpty())
                return FakeResponse::error(404, "Réservation introuvable");
            const auto amount = [&format](const QJsonValue& v) {
                return format.isEmpty() ? v : QJsonValue(format.arg(qint64(v.toDouble())));
            };
            for (const char* key : {"montantTotal", "acompteVerse", "cautionVersee"})
                resa.insert(key, amount(resa.value(key)));
            QJsonArray paid = resa.value("transactions").toArray();
            for (qsizetype i = 0; i < paid.size(); ++i) {
                QJsonObject t = paid[i].toObject();
                t.insert("montant", amount(t.value("montant")));
                const QDateTime sent =
                    QDateTime::fromString(t.value("datePaiement").toString(), Qt::ISODateWithMs);
                if (date == "createdAt") {
                    t.remove("datePaiement");
                    t.insert("createdAt", sent.toString(Qt::ISODateWithMs));
                } else if (date == "seconde") {
                    t.insert("datePaiement", sent.toString(Qt::ISODate));
                }
                paid[i] = t;
            }
            resa.insert("transactions", paid);
            return FakeResponse::json(resa);
        });
    }

private slots:
    void cleanup() { f.stop(); }

    // format: how the backend writes an amount ("" : a JSON number); date:
    // how it writes a payment's moment (served()).
    void aLandedPaymentIsFoundAndNotMadeAgain_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("date");
        // Held: the payment listed as it was sent.
        QTest::newRow("tel qu'envoyé") << ""
                                       << "";
        QTest::newRow("createdAt seul") << ""
                                        << "createdAt";
        QTest::newRow("à la seconde") << ""
                                      << "seconde";
        QTest::newRow("montant en texte") << "%1"
                                          << "";
        QTest::newRow("montant décimal") << "%1.00"
                                         << "seconde";
    }
    // Schedule: "Acompte" 100 000 typed and recorded; the backend carries it
    // out and the answer is lost; the read-back and the tab's reload answer
    // (the history lists it); the user taps "Enregistrer" again on the form
    // that was kept.
    void aLandedPaymentIsFoundAndNotMadeAgain() {
        QFETCH(QString, format);
        QFETCH(QString, date);
        f.start();
        served(format, date);
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        const int shownBefore = int(tab->transactions().size());
        const int reads = f.backend().count("/event/reservations/r1", "GET");

        f.backend().loseAnswerNext("/event/finance/transactions");
        DetailFixture::payAcompte(tab);
        // The read-back and the reload that follows an uncertain message, or
        // the reload after "Paiement enregistré".
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        QTRY_COMPARE(int(tab->transactions().size()), shownBefore + 1);
        QTRY_VERIFY(f.backend().count("/event/reservations/r1", "GET") >= reads + 2);
        testenv::runPosted();
        const QString firstSaid = testenv::shownSnack();
        QCOMPARE(ours(), 1);

        // The form as it was left, tapped again.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        const int posts = int(f.backend().requestsTo("/event/finance/transactions", "POST").size());
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        QVERIFY(testenv::roundTrip(f.backend()));
        QTRY_VERIFY(!tab->isBusy());
        testenv::runPosted();

        // One payment on the backend, and the first tap said so.
        QCOMPARE(ours(), 1);
        QCOMPARE(int(f.backend().requestsTo("/event/finance/transactions", "POST").size()), posts);
        QCOMPARE(firstSaid, QStringLiteral("Paiement enregistré"));
        QVERIFY(tab->findChild<QLineEdit*>("montant")->text().isEmpty());
    }
    // Held: two payments of the same label, amount and mode made on purpose.
    // The first is answered; the second goes without an answer and is never
    // carried out, the read-back and the reload fail; the tab is closed and
    // opened again, and the reservation is read (answered, without the
    // second); the second typed again is recorded, once, under a key of its own.
    void theSamePaymentTwiceOnPurpose() {
        f.start();
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        DetailFixture::payAcompte(tab);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QTRY_VERIFY(tab->findChild<QLineEdit*>("montant")->text().isEmpty());
        QCOMPARE(ours(), 1);

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Drop,
                            .pathContains = "/event/finance/transactions",
                            .method = "POST"});
        f.backend().failNext(503, "/event/reservations/r1", 2);
        DetailFixture::payAcompte(tab);
        QTRY_COMPARE(testenv::shownSnack(), QString(write_faults::kUncertain));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 1);

        f.nav()->pop();
        testenv::runPosted();
        tab = f.openPaiements(screen);
        QVERIFY(tab);
        // The reservation read and answered, without the second payment.
        testenv::await(apiClient().get("/event/reservations/r1"));
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        DetailFixture::payAcompte(tab);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 2);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/finance/transactions", "POST");
        QVERIFY(posts.size() >= 3);
        QVERIFY(posts.last().header("Idempotency-Key") != posts[posts.size() - 2].header("Idempotency-Key"));
    }
};

QTEST_MAIN(TstPaiementFormeRelue)
#include "tst_paiement_forme_relue.moc"
