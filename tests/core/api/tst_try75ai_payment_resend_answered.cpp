#include "features/reservations/detail_fixture.h"
#include "support/screen_probe.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kLedger = u"/event/finance/transactions"_s;
} // namespace

// A payment recorded from the reservation's "Paiements" tab: the backend
// carries it out and closes the connection before any byte of the answer, and
// the network layer sends it again by itself, under the same key. That copy is
// answered before the backend looks at what its key holds: 408 (the server
// gave up waiting for its body) or 409 (the same key's first request still
// being carried out, as idempotent backends answer a copy that overlaps it).
// That answer says nothing of the first copy, which landed: the tab must not
// say it failed and forget the key, or "Enregistrer" tapped again records the
// payment a second time.
class TstTry75aiPaymentResendAnswered : public QObject {
    Q_OBJECT

    DetailFixture f;
    ReservationDetailScreen* screen = nullptr;

private slots:
    void cleanup() { f.stop(); }

    // | Qt's own copy | first message          | tapped again | payments held |
    // (tapped again unless the first message says it is recorded)
    // | 408           | not "Erreur"           | replayed     | 1             |
    // | 409           | not "Erreur"           | replayed     | 1             |
    // | 401 (expired) | not "Erreur"           | replayed     | 1  (holds)    |
    // | 429           | not "Erreur"           | replayed     | 1  (holds)    |
    void resendAnsweredThenTappedAgain_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("renvoi de Qt: 408") << 408;
        QTest::newRow("renvoi de Qt: 409, la même clé en cours") << 409;
        QTest::newRow("renvoi de Qt: jeton expiré entre les deux (401)") << 401;
        QTest::newRow("renvoi de Qt: 429") << 429;
    }
    void resendAnsweredThenTappedAgain() {
        QFETCH(int, status);
        f.start();
        _PaiementsTab* tab = f.openPaiements(screen);
        QVERIFY(tab);
        f.backend().closeUnansweredNext(kLedger);
        if (status == 401) {
            // The token expires once the first copy is carried out.
            f.backend().setRequireAuth(true);
            auto* once = new QObject(&f.backend());
            connect(&f.backend(), &FakeBackend::requestReceived, once, [this, once](const FakeRequest& r) {
                if (r.method == "POST" && r.path.contains(kLedger)) {
                    f.backend().expireAccessTokens();
                    once->deleteLater();
                }
            });
        } else {
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(status, u"Requête en cours"_s),
                                .pathContains = kLedger,
                                .method = "POST"});
        }
        DetailFixture::payAcompte(tab);
        QTRY_VERIFY(!testenv::shownSnack().isEmpty());
        QTRY_VERIFY(!tab->isBusy());
        const QString first = testenv::shownSnack();
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").size(), 2);
        QCOMPARE(f.acomptes(), 1);

        // Not told it was recorded (the tab's read-back may say so), the user
        // taps "Enregistrer" again on the payment as typed.
        QString second;
        if (!first.startsWith(u"Paiement enregistré"_s)) {
            if (SnackBar* shown = SnackBar::current())
                delete shown;
            DetailFixture::payAcompte(tab);
            QTRY_VERIFY(!testenv::shownSnack().isEmpty());
            QTRY_VERIFY(!tab->isBusy());
            second = testenv::shownSnack();
        }
        const int held = f.acomptes();
        QVERIFY2(
            held == 1 && !first.startsWith(u"Erreur"_s),
            qPrintable(u"Qt's copy answered %1: first told \"%2\", tapped again told \"%3\"; the backend "
                       u"holds %4 payment(s) \"Acompte\""_s.arg(status)
                           .arg(first, second)
                           .arg(held)));
    }
};

QTEST_MAIN(TstTry75aiPaymentResendAnswered)
#include "tst_try75ai_payment_resend_answered.moc"
