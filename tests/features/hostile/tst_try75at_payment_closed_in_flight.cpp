#include "../reservations/detail_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

// A payment recorded from a reservation's "Paiements", the reservation left
// while the payment is on its way, its answer then lost.
class TstTry75atPaymentClosedInFlight : public QObject {
    Q_OBJECT

    DetailFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // The payment is on the backend. Its read-back either fails (its outcome
    // unknown) or shows it. The user, who left the page, is told where it
    // stands: never nothing, for money that may have been recorded.
    void aPaymentLeftInFlightIsToldOf_data() {
        QTest::addColumn<bool>("readBackFails");
        QTest::newRow("relecture en échec") << true;
        QTest::newRow("relecture qui le montre") << false;
    }
    void aPaymentLeftInFlightIsToldOf() {
        QFETCH(bool, readBackFails);
        const QString path = u"/event/finance/transactions"_s;
        ReservationDetailScreen* screen = nullptr;
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        testenv::SnackLog log;
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::HoldThenLose, .pathContains = path, .method = "POST"});
        if (readBackFails)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(500, u"Erreur simulée"_s),
                                .pathContains = u"/event/reservations/r1"_s,
                                .method = "GET",
                                .count = 5});
        DetailFixture::payAcompte(tab);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        // The user leaves the reservation while it is on its way.
        QPointer<ReservationDetailScreen> page(screen);
        f.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !page || !f.nav()->contains(page); }));
        f.backend().releaseHeld();
        QCOMPARE(f.acomptes(), 1);
        const auto told = [&] {
            for (const QString& text : log.shown())
                if (text == QString::fromUtf8(write_faults::kUncertain) || text.contains(u"enregistré"_s))
                    return true;
            return false;
        };
        QVERIFY2(QTest::qWaitFor(told, 4000), qPrintable(u"said: \"%1\""_s.arg(log.shown().join(u" | "_s))));
    }
};

QTEST_MAIN(TstTry75atPaymentClosedInFlight)
#include "tst_try75at_payment_closed_in_flight.moc"
