#include "detail_fixture.h"
#include "support/screen_probe.h"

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
    // The read-back of the reservation fails once.
    void failReadBack() {
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                            .response = FakeResponse::error(500, "Erreur simulée"),
                            .pathContains = "/event/reservations/r1",
                            .method = "GET"});
    }

private slots:
    void cleanup() { f.stop(); }

    void onePaymentWhateverIsLost_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("firstSaid");
        const QString done = "Paiement enregistré";
        const QString uncertain = "Enregistrement incertain : vérifiez avant de recommencer";
        QTest::newRow("perdue une fois (renvoi de Qt)") << "once" << done;
        QTest::newRow("perdue deux fois, relue") << "twice" << done;
        QTest::newRow("coupée avant la réponse") << "closed" << uncertain;
        QTest::newRow("nouvel essai") << "retry" << uncertain;
        QTest::newRow("redémarrage puis essai") << "restart" << uncertain;
    }
    void onePaymentWhateverIsLost() {
        QFETCH(QString, fault);
        QFETCH(QString, firstSaid);
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        const int before = recorded();
        if (fault == "once")
            f.backend().closeUnansweredNext("/event/finance/transactions");
        if (fault == "twice")
            f.backend().closeUnansweredNext("/event/finance/transactions", 2);
        if (fault == "closed" || fault == "retry" || fault == "restart") {
            f.backend().loseAnswerNext("/event/finance/transactions");
            failReadBack();
        }
        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(), firstSaid);
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(recorded(), before + 1);
        if (firstSaid != "Paiement enregistré") {
            // The form keeps what was typed: "Enregistrer" again is the same payment.
            QCOMPARE(tab->findChild<QLineEdit*>("montant")->text(), QStringLiteral("100000"));
            if (fault == "closed") {
                f.nav()->resize(860, 600);
                testenv::grabBothThemes(tab, "paiement-incertain");
            }
        }
        if (fault == "restart") {
            f.closeWindow();
            f.restartProviders();
            f.nav()->show();
            tab = openTab();
            QVERIFY(tab);
        }
        if (fault == "retry" || fault == "restart") {
            if (SnackBar* shown = SnackBar::current())
                delete shown;
            pay(tab);
            QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
            QCOMPARE(recorded(), before + 1);
            const QList<FakeRequest> posts = f.backend().requestsTo("/event/finance/transactions", "POST");
            QCOMPARE(posts.first().header("Idempotency-Key"), posts.last().header("Idempotency-Key"));
            // Known now: the next payment is another one.
            QTRY_VERIFY(!tab->isBusy());
            pay(tab);
            QTRY_COMPARE(recorded(), before + 2);
        }
    }
};

QTEST_MAIN(TstPaiementIncertain)
#include "tst_paiement_incertain.moc"
