#include "detail_fixture.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "features/reservations/reservation_detail.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// A payment whose answer is lost, as "Paiements" records it: the backend holds
// it once whatever is lost and retried, and the tab says what it knows.
class TstPaiementIncertain : public QObject {
    Q_OBJECT

    DetailFixture f;
    ReservationDetailScreen* screen = nullptr;

    _PaiementsTab* openTab() { return f.openPaiements(screen); }
    static void pay(_PaiementsTab* tab) { DetailFixture::payAcompte(tab); }
    // Whether the key of the payment pay() types is still held.
    static bool keyHeld() {
        return PaiementsIncertains("r1")
            .key(reservation_detail::paiementAction("Acompte", "100000", "especes"))
            .pending();
    }
    int recorded() const { return int(f.backend().collection("/event/finance/transactions").size()); }
    // This device's payments ("Acompte") the backend holds.
    int ours() const { return f.acomptes(); }
    // The keys this device's payments were posted under, in order (another
    // device's writes go without one here).
    QList<QByteArray> keysSent() const {
        QList<QByteArray> keys;
        for (const FakeRequest& post : f.backend().requestsTo("/event/finance/transactions", "POST"))
            if (post.hasHeader("Idempotency-Key"))
                keys << post.header("Idempotency-Key");
        return keys;
    }
    // A write by another device: its own connection and session, never this device's client.
    QJsonObject elsewhere(const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
        QNetworkAccessManager other;
        QNetworkRequest request(QUrl(f.backend().baseUrl().toString() + path));
        request.setRawHeader("Authorization", "Bearer " + f.backend().issueTokens().access.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = other.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        testenv::waitFor([reply] { return reply->isFinished(); });
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    static QJsonObject otherPayment(const QString& libelle, double montant) {
        return {{"libelle", libelle},
                {"type", "ENTREE"},
                {"categorie", "reservation"},
                {"montant", montant},
                {"modePaiement", "especes"},
                {"reservationId", "r1"},
                {"datePaiement", "2025-05-02T09:30:00.000Z"}};
    }

    // How the next payment's sending ends, as the rows name it; where its
    // outcome is unknown, its read-back fails too.
    void armFirstSending(const QString& fault) {
        const QString path = "/event/finance/transactions";
        const QString reservation = "/event/reservations/r1";
        const bool readBackFails = fault == "500" || fault == "lost" || fault == "dropped";
        if (fault == "422")
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(422, "Montant refusé"),
                                .pathContains = path,
                                .method = "POST"});
        if (fault == "refused")
            ApiConfig::setBaseUrl(QUrl("http://127.0.0.1:1/api/v1")); // nothing listens there
        if (fault == "500" || fault == "500 read")
            f.backend().landThenFailNext(500, path);
        if (fault == "resent")
            f.backend().closeUnansweredNext(path);
        if (fault == "lost")
            f.backend().loseAnswerNext(path);
        if (fault == "dropped")
            f.backend().inject(
                {.kind = FakeBackend::Fault::Kind::Drop, .pathContains = path, .method = "POST"});
        if (fault == "signed out")
            f.backend().holdNext(path, "POST");
        if (readBackFails)
            f.backend().inject({.kind = FakeBackend::Fault::Kind::Respond,
                                .response = FakeResponse::error(500, "Erreur simulée"),
                                .pathContains = reservation,
                                .method = "GET"});
    }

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
        // The tab reads the reservation again after an uncertain message: that
        // read's answer comes after the retry here (the other order is walked
        // in onePaymentPerAction).
        if (uncertain)
            f.backend().holdNext("/event/reservations/r1", "GET");
        const int before = recorded();
        const int shownBefore = int(tab->transactions().size());
        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(),
                     uncertain ? QString(write_faults::kUncertain) : QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(recorded(), before + 1);
        if (uncertain) {
            QTRY_COMPARE(f.backend().heldCount(), 1);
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
        f.backend().releaseHeld();
        QCOMPARE(recorded(), before + (seen ? 2 : 1));
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/finance/transactions", "POST");
        QCOMPARE(posts.first().header("Idempotency-Key") == posts.last().header("Idempotency-Key"), !seen);
        // Known now: the next payment is another one.
        QTRY_VERIFY(!tab->isBusy());
        pay(tab);
        QTRY_COMPARE(recorded(), before + (seen ? 3 : 2));
    }

    // One payment typed and confirmed: how its first sending ends, then what
    // happens before the user taps "Enregistrer" again ("clic": the form as it
    // stands; "saisie": the same payment typed again, the form having been
    // emptied). The key lives until the outcome is known: an answer, or a read
    // of the reservation answered after the answer was lost, which lists the
    // payment (it is recorded: nothing more is sent) or not (the retry is a new
    // action, with a new key). The backend ends with this device's payments as
    // the row says, and the screen says what the backend holds.
    //
    // first sending          | before the retry                       | retry       | sent      | ours
    // -----------------------|----------------------------------------|-------------|-----------|-----
    // refused (422)          | nothing                                | clic        | new key   | 1
    // connection refused     | nothing                                | clic        | new key   | 1
    // 500 after writing      | (read back: "Paiement enregistré")     | clic (empty)| nothing   | 1
    // 500 after writing      | not read back, nothing                 | clic        | same key  | 1
    // Qt's own resend        | (answered)                             | clic (empty)| nothing   | 1
    // answer lost            | nothing                                | clic        | same key  | 1
    // answer lost            | another device records a payment       | clic        | same key  | 1 (+1)
    // answer lost            | another device deletes a payment       | clic        | same key  | 1
    // answer lost            | the token expires (renewal in flight)  | clic        | same key  | 1
    // answer lost            | the tab's reload lands first (listed)  | clic (empty)| nothing   | 1
    // answer lost            | the tab's reload lands after the retry | clic        | same key  | 1
    // answer lost            | sign-out and back (read, listed)       | saisie      | new key   | 2
    // answer lost            | listed, deleted by the user            | saisie      | new key   | 1
    // cut before it landed   | nothing                                | clic        | same key  | 1
    // cut before it landed   | the tab's reload lands first (absent)  | clic        | new key   | 1
    // program stopped after  | restart (read on opening, listed)      | saisie      | new key   | 2
    // cut by a sign-out      | sign back in (read, listed)            | saisie      | new key   | 2
    void onePaymentPerAction_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("firstSaid"); // the start of the first message
        QTest::addColumn<bool>("typed");        // the retry types the payment again
        QTest::addColumn<QString>("sent");      // "same", "new" key, or "none"
        QTest::addColumn<int>("payments");      // this device's, at the end
        const QString error = "Erreur : ";
        const QString uncertain = write_faults::kUncertain;
        const QString recorded = "Paiement enregistré";
        QTest::newRow("refusée") << "422"
                                 << "" << error << false << "new" << 1;
        QTest::newRow("connexion refusée") << "refused"
                                           << "" << error << false << "new" << 1;
        QTest::newRow("500 après écriture, relue") << "500 read"
                                                   << "" << recorded << false << "none" << 1;
        QTest::newRow("500 après écriture") << "500"
                                            << "" << uncertain << false << "same" << 1;
        QTest::newRow("renvoi de Qt") << "resent"
                                      << "" << recorded << false << "none" << 1;
        QTest::newRow("perdue") << "lost"
                                << "" << uncertain << false << "same" << 1;
        QTest::newRow("perdue, autre appareil enregistre")
            << "lost"
            << "other records" << uncertain << false << "same" << 1;
        QTest::newRow("perdue, autre appareil supprime")
            << "lost"
            << "other deletes" << uncertain << false << "same" << 1;
        QTest::newRow("perdue, renouvellement") << "lost"
                                                << "renewal" << uncertain << false << "same" << 1;
        QTest::newRow("perdue, relue avant l'essai") << "lost"
                                                     << "reload first" << uncertain << false << "none" << 1;
        QTest::newRow("perdue, relue après l'essai") << "lost"
                                                     << "reload after" << uncertain << false << "same" << 1;
        QTest::newRow("perdue, déconnexion et retour") << "lost"
                                                       << "signout" << uncertain << true << "new" << 2;
        QTest::newRow("perdue, vue, supprimée, refaite") << "lost"
                                                         << "seen deleted" << uncertain << true << "new" << 1;
        QTest::newRow("coupée avant d'arriver") << "dropped"
                                                << "" << uncertain << false << "same" << 1;
        QTest::newRow("coupée avant d'arriver, relue avant l'essai")
            << "dropped"
            << "reload first" << uncertain << false << "new" << 1;
        QTest::newRow("arrêt après l'envoi") << "lost"
                                             << "restart" << uncertain << true << "new" << 2;
        QTest::newRow("coupée par la déconnexion") << "signed out"
                                                   << "signout" << uncertain << true << "new" << 2;
    }
    void onePaymentPerAction() {
        QFETCH(QString, fault);
        QFETCH(QString, between);
        QFETCH(QString, firstSaid);
        QFETCH(bool, typed);
        QFETCH(QString, sent);
        QFETCH(int, payments);
        const QString path = "/event/finance/transactions";
        const QString reservation = "/event/reservations/r1";
        f.start();
        write_faults::begin(f.backend(), between);
        QString earlier;
        if (between == "other deletes")
            earlier = elsewhere("POST", path, otherPayment("Versement", 50000))["id"].toVariant().toString();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        armFirstSending(fault);
        // The tab's own read after an uncertain message: held, then answered
        // before the retry only where the row says so.
        const bool reloadFirst = between == "reload first" || between == "seen deleted";
        const bool held = firstSaid == write_faults::kUncertain && fault != "signed out";
        if (held)
            f.backend().holdNext(reservation, "GET");
        const int shownBefore = int(tab->transactions().size());
        pay(tab);
        if (fault == "signed out") {
            // The payment has reached the backend when the session ends under it.
            QTRY_COMPARE(f.backend().heldCount(), 1);
            testenv::await(sign_out::signOut());
        }
        QTRY_VERIFY(testenv::shownSnack().startsWith(firstSaid));
        QTRY_VERIFY(!tab->isBusy());
        f.backend().configureApp();
        if (held)
            QTRY_COMPARE(f.backend().heldCount(), 1);
        // What the screen says matches the backend: recorded, or the form as typed.
        QCOMPARE(tab->findChild<QLineEdit*>("montant")->text().isEmpty(), firstSaid == "Paiement enregistré");
        const bool landed = fault != "dropped" && fault != "refused" && fault != "422";
        QCOMPARE(ours(), landed ? 1 : 0);

        if (between == "other records")
            elsewhere("POST", path, otherPayment("Autre appareil", 25000));
        if (between == "other deletes")
            QVERIFY(elsewhere("DELETE", path + "/" + earlier).isEmpty());
        if (between == "renewal")
            f.backend().expireAccessTokens();
        if (reloadFirst) {
            // The read answered after the loss shows the outcome: the key goes.
            f.backend().releaseHeld();
            QTRY_VERIFY(!keyHeld());
            QTRY_COMPARE(int(tab->transactions().size()), shownBefore + (landed ? 1 : 0));
            if (landed) {
                QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
                QVERIFY(tab->findChild<QLineEdit*>("montant")->text().isEmpty());
            } else {
                QCOMPARE(testenv::shownSnack(), QString(write_faults::kUncertain));
                QCOMPARE(tab->findChild<QLineEdit*>("montant")->text(), QStringLiteral("100000"));
            }
        }
        if (between == "seen deleted") {
            // The user removes it, and sees it gone.
            const QString id = f.backend().collection(path).last()["id"].toVariant().toString();
            testenv::await(apiClient().del(path + "/" + id));
            screen->refresh();
            QTRY_COMPARE(int(tab->transactions().size()), shownBefore);
        }
        const auto reopen = [this, &tab] {
            f.nav()->show();
            tab = openTab();
        };
        if (fault == "signed out") {
            // Signed out already: back into the same account.
            write_faults::signIn(f.backend());
            f.closeWindow();
            f.restartProviders();
            reopen();
        } else if (between == "signout" || between == "restart") {
            write_faults::between(f, between, reopen);
        }
        if (between == "signout" || between == "restart") {
            QVERIFY(tab);
            QTRY_COMPARE(int(tab->transactions().size()), shownBefore + 1);
            QVERIFY(!keyHeld());
        }

        // The user's retry.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        const QList<QByteArray> before = keysSent();
        if (typed)
            pay(tab);
        else
            QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        if (sent != "none") {
            QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
            QTRY_VERIFY(!tab->isBusy());
        }
        f.backend().releaseHeld();
        QTRY_COMPARE(f.backend().heldCount(), 0);
        const QList<QByteArray> after = keysSent().mid(before.size());
        if (sent == "none")
            QVERIFY(after.isEmpty());
        for (const QByteArray& key : after)
            QCOMPARE(before.contains(key), sent == "same");
        if (sent != "none")
            QVERIFY(!after.isEmpty());
        QCOMPARE(ours(), payments);
        // The tab lists what the backend holds, once read again.
        screen->refresh();
        QTRY_COMPARE(int(tab->transactions().size()), int(f.backend().collection(path).size()));
        QVERIFY(!tab->isBusy());
    }

    // An earlier version kept one key for the reservation's payment, under
    // "paiement/<reservation>": its "Acompte" went without an answer (carried
    // out) while the tab was open, and the update came before any read of the
    // reservation. "Enregistrer" again sends it under that key: the backend
    // holds it once.
    void aPaymentKeptByAnEarlierVersionIsSentAgainUnderItsKey() {
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        const QString path = "/event/finance/transactions";
        const QString key = ApiClient::newIdempotencyKey();
        f.backend().inject(
            {.kind = FakeBackend::Fault::Kind::LoseAnswer, .pathContains = path, .method = "POST"});
        QVERIFY_THROWS_EXCEPTION(
            UncertainWrite,
            testenv::await(apiClient().post(
                path, reservation_detail::paiement("Acompte", "100000", "especes", "r1", "u1"),
                ApiClient::kDefaultTimeout, key)));
        QCOMPARE(ours(), 1);
        // As that version stored it: "<key> <digest of the action> <made> <read that shows it>".
        const QByteArray digest =
            QCryptographicHash::hash(
                "\n" + reservation_detail::paiementAction("Acompte", "100000", "especes").toUtf8(),
                QCryptographicHash::Sha1)
                .toHex();
        platform::preferences().setString("cle_action/paiement/r1",
                                          key + " " + QString::fromLatin1(digest) + " " +
                                              QString::number(QDateTime::currentSecsSinceEpoch()) +
                                              " /event/reservations/r1");

        pay(tab);
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(ours(), 1);
        QCOMPARE(keysSent().last(), key.toUtf8());
        // Known now: the next payment is another one.
        QVERIFY(!keyHeld());
        QVERIFY(!platform::preferences().contains("cle_action/paiement/r1"));
        pay(tab);
        QTRY_COMPARE(ours(), 2);
    }

    // A payment above what is due, whose first sending ends unknown: the retry
    // asks again, and cancelled there it sends nothing and keeps the key; the
    // retry confirmed then goes under that key, recorded once.
    void aCancelledConfirmationKeepsThePayment_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("perdue") << "lost";
        QTest::newRow("500 après écriture") << "500";
        QTest::newRow("coupée avant d'arriver") << "dropped";
    }
    void aCancelledConfirmationKeepsThePayment() {
        QFETCH(QString, fault);
        const QString path = "/event/finance/transactions";
        f.start();
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        armFirstSending(fault);
        // The tab's reload after the message waits.
        f.backend().holdNext("/event/reservations/r1", "GET");
        const auto answer = [this, tab](const char* button) {
            QTest::mouseClick(tab->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
            QWidget* dialog = nullptr;
            QTRY_VERIFY((dialog = f.nav()->currentOverlay()) &&
                        dialog->objectName() == "confirmationExcedent");
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
            QTRY_VERIFY(!tab->isBusy());
        };
        tab->findChild<QLineEdit*>("libelle")->setText("Solde");
        tab->findChild<QLineEdit*>("montant")->setText("400000");
        answer("confirmer");
        QTRY_COMPARE(testenv::shownSnack(), QString(write_faults::kUncertain));
        QTRY_COMPARE(f.backend().heldCount(), 1);
        const QList<QByteArray> first = keysSent();
        QCOMPARE(first.size(), 1);

        if (SnackBar* shown = SnackBar::current())
            delete shown;
        answer("annuler");
        QCOMPARE(keysSent(), first);
        QVERIFY(testenv::shownSnack().isEmpty());
        QCOMPARE(tab->findChild<QLineEdit*>("montant")->text(), QStringLiteral("400000"));

        answer("confirmer");
        QTRY_COMPARE(testenv::shownSnack(), QStringLiteral("Paiement enregistré"));
        const QList<QByteArray> keys = keysSent();
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.last(), keys.first());
        f.backend().releaseHeld();
        int soldes = 0;
        for (const QJsonValue& t : f.backend().collection(path))
            soldes += t["libelle"].toString() == "Solde";
        QCOMPARE(soldes, 1);
        QTRY_VERIFY(tab->findChild<QLineEdit*>("montant")->text().isEmpty());
    }
};

QTEST_MAIN(TstPaiementIncertain)
#include "tst_paiement_incertain.moc"
