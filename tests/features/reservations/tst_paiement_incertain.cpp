#include "detail_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QLineEdit>

// A payment whose answer is lost, as "Paiements" records it: the backend holds
// it once whatever is lost and retried, and the tab says what it knows.
class TstPaiementIncertain : public QObject {
    Q_OBJECT

    DetailFixture f;

    _PaiementsTab* openTab() {
        ReservationDetailScreen* screen = f.openDetail();
        if (!testenv::waitFor([screen] { return DetailFixture::loaded(screen); }))
            return nullptr;
        screen->view()->tabBar()->setCurrentIndex(1);
        testenv::runPosted();
        return screen->view()->paiements();
    }
    static void pay(_PaiementsTab* tab) {
        auto* libelle = tab->findChild<QLineEdit*>("libelle");
        auto* montant = tab->findChild<QLineEdit*>("montant");
        libelle->setText("Acompte");
        montant->setText("100000");
        QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
    }
    int recorded() const { return int(f.backend().collection("/event/finance/transactions").size()); }

private slots:
    void cleanup() { f.stop(); }

    void onePaymentWhateverIsLost_data() { write_faults::rows(); }
    void onePaymentWhateverIsLost() {
        QFETCH(QString, fault);
        QFETCH(bool, uncertain);
        f.start();
        write_faults::begin(f.backend(), fault);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        write_faults::arm(f.backend(), fault, "/event/finance/transactions", "/event/reservations/r1");
        const int before = recorded();
        const int shownBefore = int(tab->transactions().size());
        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(),
                     uncertain ? QString(write_faults::kUncertain) : QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(recorded(), before + 1);
        if (uncertain) {
            // The form keeps what was typed: "Enregistrer" again is the same payment.
            QCOMPARE(tab->findChild<QLineEdit*>("montant")->text(), QStringLiteral("100000"));
            if (fault == "closed") {
                f.nav()->resize(860, 600);
                testenv::grabBothThemes(f.nav(), "paiement-incertain");
            }
        }
        if (!write_faults::retried(fault))
            return;
        write_faults::between(f, fault, [this, &tab] {
            f.nav()->show();
            tab = openTab();
        });
        QVERIFY(tab);
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        // Read again, the tab lists the payment: the user has checked, and the
        // same payment typed again is another one (the next instalment).
        const bool seen = fault == "restart" || fault == "signout";
        if (seen)
            QTRY_COMPARE(int(tab->transactions().size()), shownBefore + 1);
        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QCOMPARE(recorded(), before + (seen ? 2 : 1));
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/finance/transactions", "POST");
        QCOMPARE(posts.first().header("Idempotency-Key") == posts.last().header("Idempotency-Key"), !seen);
        // Known now: the next payment is another one.
        QTRY_VERIFY(!tab->isBusy());
        pay(tab);
        QTRY_COMPARE(recorded(), before + (seen ? 3 : 2));
    }
};

QTEST_MAIN(TstPaiementIncertain)
#include "tst_paiement_incertain.moc"
