/*
 * Checks the calls and the pure functions behind a reservation's detail page. Each test runs
 * against a fake backend started in init() and stopped in cleanup(), on which it can plant a
 * route, a failure or a dropped request before making the call and then inspect the request
 * received. The network tests cover reading with a fallback to the stored copy, changing the
 * status, and finding the landlord's name and the user's id. The others pass plain values to
 * reservation_detail and compare whole results: payment bodies, matching of listed payments,
 * labels, and staff logins, PINs and invitations.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "features/reservations/reservation_detail.h"
#include "support/app_fixture.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Serves both as a stored item of the fake backend and as direct input to the staff functions, so
// changing a value here changes what the login and invitation tests expect.
QJsonObject record(const QString& id) {
    return {{"id", id},
            {"reference", "KRV-2025-0042"},
            {"statut", "OPTION"},
            {"nomEvenement", "Mariage Koné"},
            {"espace", QJsonObject{{"nom", "Salle Akwaba"}}},
            {"dateDebut", "2025-06-14T16:00:00Z"}};
}

} // namespace

class TstReservationDetail : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    // Qt Test runs this before each test function and again for each data row, so routes, failures
    // and changed records do not carry over. The second id holds characters that mean something in
    // a URL, for the path test below.
    void init() {
        f.start({.manualRetries = true});
        f.backend().setCollection("/event/reservations", QJsonArray{record("r1"), record("a/b?c")});
    }
    void cleanup() { f.stop(); }

    // The id goes into the path as one encoded segment.
    void detailReadByItsId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath");
        QTest::newRow("plain") << "r1"
                               << "/api/v1/event/reservations/r1";
        // Left as they are, the slash would begin another path segment and the question mark a
        // query. Encoded, "a/b?c" is the single segment a%2Fb%3Fc.
        QTest::newRow("slash and question mark") << "a/b?c"
                                                 << "/api/v1/event/reservations/a%2Fb%3Fc";
    }
    void detailReadByItsId() {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        const QJsonObject loaded = testenv::wait(providers().readFuture(reservationDetailProvider(id)));
        QCOMPARE(loaded.value("id").toString(), id);
        // Compares the raw path, because the encoding is what is being checked here.
        QCOMPARE(f.backend().lastRequest().rawPath, rawPath);
    }

    // Without the backend the last copy answers; without a copy, the failure.
    void detailFromTheStoredCopyOffline() {
        // This first read succeeds and leaves the copy that the later read falls back on.
        testenv::wait(providers().readFuture(reservationDetailProvider(QStringLiteral("r1"))));
        // Without this the second read could be answered by the provider's kept value, and the
        // planted 503 would never be met.
        providers().invalidate(reservationDetailProvider);
        f.backend().failNext(503, "/event/reservations/r1");
        const QJsonObject copy =
            testenv::wait(providers().readFuture(reservationDetailProvider(QStringLiteral("r1"))));
        QCOMPARE(copy.value("reference").toString(), QStringLiteral("KRV-2025-0042"));
        // "zz" was not read before, so there is no copy to fall back on and the error reaches the
        // caller.
        f.backend().failNext(404, "/event/reservations/zz");
        QVERIFY_THROWS_EXCEPTION(ApiException, testenv::wait(providers().readFuture(
                                                   reservationDetailProvider(QStringLiteral("zz")))));
    }

    void detailThatIsNotAnObjectFails() {
        // An empty array is valid JSON and a successful answer, so the failure must come from the
        // check of its shape: a FormatError, not an ApiException.
        f.backend().answerNext(FakeResponse::json(QJsonArray{}), "/event/reservations/r1");
        QVERIFY_THROWS_EXCEPTION(FormatError, testenv::wait(providers().readFuture(
                                                  reservationDetailProvider(QStringLiteral("r1")))));
    }

    void statusChange() {
        ReservationDetailApi api(apiClient());
        testenv::wait(api.changerStatut(QStringLiteral("r1"), QStringLiteral("CONFIRME")));
        // Taken before the second call, as lastRequest() would then describe that one.
        const FakeRequest request = f.backend().lastRequest();
        QCOMPARE(request.method, QByteArray("PATCH"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/event/reservations/r1/statut"));
        QCOMPARE(request.jsonObject(), QJsonObject({{"statut", "CONFIRME"}}));
        // Looks at the record held by the fake backend, to show that the change reached the
        // reservation and not only that a request was sent.
        QCOMPARE(f.backend().item("/event/reservations", "r1").value("statut").toString(),
                 QStringLiteral("CONFIRME"));
        f.backend().failNext(503, "/statut");
        try {
            testenv::wait(api.changerStatut(QStringLiteral("r1"), QStringLiteral("ANNULE")));
            QFAIL("should fail");
        } catch (const ApiException& e) {
            // The text carries the status code and the backend's own message, so a change to
            // either part of the format fails here.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("ApiException(503): Erreur simulée"));
        }
    }

    // The landlord's name: the "nom" of the answer when it is a text, else
    // "Propriétaire" whatever went wrong. The signed-in user's own names are
    // not the landlord's.
    void ownerName_data() {
        QTest::addColumn<QJsonValue>("me");
        // An HTTP status to fail with, or 0 to let the planted answer through.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("name");
        // Both levels carry a "nom", and the one at the top of the answer has to win.
        QTest::newRow("nom of the answer")
            << QJsonValue(QJsonObject{{"nom", "Yao"}, {"user", QJsonObject{{"id", "u1"}, {"nom", "Awa"}}}})
            << 0 << "Yao";
        QTest::newRow("nom of the user only")
            << QJsonValue(QJsonObject{{"user", QJsonObject{{"id", "u1"}, {"nom", "Aya Kouassi"}}}}) << 0
            << "Propriétaire";
        QTest::newRow("first and last names only")
            << QJsonValue(QJsonObject{{"user", QJsonObject{{"firstName", "Awa"}, {"lastName", "Koné"}}}}) << 0
            << "Propriétaire";
        // A number is not turned into the text "12"; it counts as no name.
        QTest::newRow("nom not a text") << QJsonValue(QJsonObject{{"nom", 12}}) << 0 << "Propriétaire";
        QTest::newRow("refused") << QJsonValue(QJsonObject{}) << 403 << "Propriétaire";
        QTest::newRow("server error") << QJsonValue(QJsonObject{}) << 500 << "Propriétaire";
    }
    void ownerName() {
        QFETCH(QJsonValue, me);
        QFETCH(int, failure);
        QFETCH(QString, name);
        // The route replaces the answer of the fake account. It captures the value by copy, so it
        // does not depend on this function's variables when it runs.
        f.backend().route("GET", "/auth/me", [me](const FakeRequest&) { return FakeResponse::json(me); });
        if (failure)
            f.backend().failNext(failure, "/auth/me");
        QCOMPARE(testenv::wait(ReservationDetailApi(apiClient()).nomProprietaire()), name);
    }

    // Against the fake account: {"user": {...}, "isPlatformAdmin": ..., "nom": ...}.
    void ownerNameOfTheSignedInAccount() {
        // Uses the fixture's own answer with one key added, where the data rows above replace the
        // whole answer.
        f.accounts().meAnswer["nom"] = "Kouassi Immobilier";
        QCOMPARE(testenv::wait(ReservationDetailApi(apiClient()).nomProprietaire()),
                 QStringLiteral("Kouassi Immobilier"));
        // Here no status comes back at all, and the fallback has to cover that as well as the 403
        // and 500 above.
        f.backend().dropNext("/auth/me");
        QCOMPARE(testenv::wait(ReservationDetailApi(apiClient()).nomProprietaire()),
                 QStringLiteral("Propriétaire"));
    }

    // The fixture's account gives "me", and an id at the top of the answer is accepted too. Unlike
    // the landlord's name, a missing id has no fallback and is an error.
    void userId() {
        QCOMPARE(testenv::wait(ReservationDetailApi(apiClient()).utilisateurId()), QStringLiteral("me"));
        f.backend().route("GET", "/auth/me", [](const FakeRequest&) {
            return FakeResponse::json(QJsonObject{{"id", "u-top"}});
        });
        QCOMPARE(testenv::wait(ReservationDetailApi(apiClient()).utilisateurId()), QStringLiteral("u-top"));
        f.backend().route("GET", "/auth/me", [](const FakeRequest&) {
            // The user object is there but has no id, so finding the object alone must not be
            // enough.
            return FakeResponse::json(QJsonObject{{"user", QJsonObject{{"nom", "Sans id"}}}});
        });
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 testenv::wait(ReservationDetailApi(apiClient()).utilisateurId()));
    }

    void paymentBody_data() {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("sentLibelle");
        QTest::newRow("whole") << "Acompte"
                               << "150000" << 150000.0 << "Acompte";
        // 2500.75 has an exact binary value, so the parsed amount can be compared without a
        // tolerance.
        QTest::newRow("with a fraction") << "Solde"
                                         << "2500.75" << 2500.75 << "Solde";
        // A label of spaces is trimmed to nothing, and the key is still sent, with an empty text.
        QTest::newRow("spaces only") << "   "
                                     << "10" << 10.0 << "";
        QTest::newRow("trimmed") << "  Caution "
                                 << "5" << 5.0 << "Caution";
    }
    void paymentBody() {
        QFETCH(QString, libelle);
        QFETCH(QString, montant);
        QFETCH(double, amount);
        QFETCH(QString, sentLibelle);
        // The moment is passed in rather than read from the clock, so that datePaiement can be
        // compared exactly. It is in UTC and written with three millisecond digits even when they
        // are zero.
        const QDateTime now(QDate(2025, 6, 1), QTime(9, 30), Qt::UTC);
        const QJsonObject body = reservation_detail::paiement(
            libelle, montant, QStringLiteral("mobile_money"), "r1", "user-1", now);
        // Compares the whole object, so a missing key, an extra key or an amount sent as text
        // would fail.
        QCOMPARE(body, QJsonObject({{"libelle", sentLibelle},
                                    {"type", "ENTREE"},
                                    {"categorie", "reservation"},
                                    {"montant", amount},
                                    {"modePaiement", "mobile_money"},
                                    {"reservationId", "r1"},
                                    {"datePaiement", "2025-06-01T09:30:00.000Z"},
                                    {"recordedByUserId", "user-1"}}));
    }

    void paymentAmountThatDoesNotRead_data() {
        QTest::addColumn<QString>("montant");
        QTest::newRow("lone point") << ".";
        QTest::newRow("two points") << "1.2.3";
    }
    void paymentAmountThatDoesNotRead() {
        QFETCH(QString, montant);
        try {
            reservation_detail::paiement("Acompte", montant, "especes", "r1", "u");
            QFAIL("should fail");
        } catch (const FormatError& e) {
            // The message has to quote the amount as it was typed.
            QVERIFY(QString::fromUtf8(e.what()).contains(montant));
        }
    }

    // A payment sent at 09:30:00.640 as the reservation may list it back.
    void listedPayment_data() {
        QTest::addColumn<QJsonObject>("listed");
        QTest::addColumn<bool>("found");
        const QJsonObject sent{{"libelle", "Acompte"},
                               {"montant", 100000},
                               {"modePaiement", "especes"},
                               {"datePaiement", "2025-06-01T09:30:00.640Z"}};
        // Copies the sent payment and changes one key, so each row differs from it in a single
        // respect. An undefined value removes the key instead of storing it.
        const auto with = [&sent](const QString& key, const QJsonValue& value) {
            QJsonObject listed = sent;
            if (value.isUndefined())
                listed.remove(key);
            else
                listed.insert(key, value);
            return listed;
        };
        QTest::newRow("as sent") << sent << true;
        QTest::newRow("amount as text") << with("montant", "100000") << true;
        // Amounts are matched by their value: "100000.00" and 100000 are the same payment.
        QTest::newRow("amount as decimal text") << with("montant", "100000.00") << true;
        // 10:30:00.640 at +01:00 is 09:30:00.640 UTC, the same moment written differently.
        QTest::newRow("in another zone") << with("datePaiement", "2025-06-01T10:30:00.640+01:00") << true;
        QTest::newRow("second cut off") << with("datePaiement", "2025-06-01T09:30:00Z") << true;
        // A moment listed in whole seconds may have been cut, .640 giving :00, or rounded, giving
        // :01. Both are accepted; :02 and :59 of the minute before, further down, are not.
        QTest::newRow("second rounded") << with("datePaiement", "2025-06-01T09:30:01Z") << true;
        // Without datePaiement, createdAt is the moment compared.
        QJsonObject created = with("datePaiement", QJsonValue::Undefined);
        created.insert("createdAt", "2025-06-01T09:30:00.640Z");
        QTest::newRow("createdAt the moment sent") << created << true;
        // Not it: another moment, or another payment at that moment.
        QTest::newRow("other millisecond") << with("datePaiement", "2025-06-01T09:30:00.641Z") << false;
        QTest::newRow("next second") << with("datePaiement", "2025-06-01T09:30:02Z") << false;
        QTest::newRow("previous second") << with("datePaiement", "2025-06-01T09:29:59Z") << false;
        QTest::newRow("other amount") << with("montant", 100001) << false;
        QTest::newRow("amount not read") << with("montant", "cent mille") << false;
        QTest::newRow("other mode") << with("modePaiement", "carte") << false;
        QTest::newRow("other label") << with("libelle", "Caution") << false;
        QTest::newRow("no moment") << with("datePaiement", QJsonValue::Undefined) << false;
        // When both keys are present, datePaiement decides. It is a minute off here, and the
        // matching createdAt does not make up for it.
        QJsonObject both = with("datePaiement", "2025-06-01T09:31:00.000Z");
        both.insert("createdAt", "2025-06-01T09:30:00.640Z");
        QTest::newRow("datePaiement of another, createdAt as sent") << both << false;
    }
    // The backend's own moment of recording is not the moment sent: a
    // createdAt a few milliseconds later is another payment for all it shows.
    void listedPayment() {
        QFETCH(QJsonObject, listed);
        QFETCH(bool, found);
        // Built by the function that makes the real request body, so the matching is tested
        // against what is really sent.
        const QJsonObject sent =
            reservation_detail::paiement("Acompte", "100000", "especes", "r1", "u",
                                         QDateTime(QDate(2025, 6, 1), QTime(9, 30, 0, 640), Qt::UTC));
        // The text in front of the payment is an entry that is no object; the search has to step
        // over it and still reach the next one.
        QJsonObject reservation{{"id", "r1"}, {"transactions", QJsonArray{"texte", listed}}};
        QCOMPARE(ReservationDetailApi::listePaiement(reservation, sent), found);
        // Repeats each row with only a createdAt 7 ms after the sending, .647 against .640. As it
        // carries milliseconds, the allowance for whole seconds does not apply, and even the rows
        // found above must now be refused.
        QJsonObject later = listed;
        later.remove("datePaiement");
        later.insert("createdAt", "2025-06-01T09:30:00.647Z");
        reservation.insert("transactions", QJsonArray{later});
        QVERIFY(!ReservationDetailApi::listePaiement(reservation, sent));
    }

    void modes() {
        QStringList codes;
        for (const auto& mode : reservation_detail::modesPaiement())
            codes << mode.code;
        // The list comparison also fixes the order of the modes.
        QCOMPARE(codes, QStringList({"especes", "virement", "mobile_money", "carte", "cheque"}));
        QCOMPARE(reservation_detail::modeLabel("cheque"), QStringLiteral("Chèque"));
        // An unknown code is shown as it is, while an empty one becomes a dash.
        QCOMPARE(reservation_detail::modeLabel("crypto"), QStringLiteral("crypto"));
        QCOMPARE(reservation_detail::modeLabel(""), QStringLiteral("—"));
    }

    void staffLogin_data() {
        QTest::addColumn<QJsonValue>("reference");
        QTest::addColumn<QString>("login");
        // Lower-cased and stripped of its hyphens, the reference becomes krv20250042 after the
        // prefix.
        QTest::newRow("capitals, digits, hyphens") << QJsonValue("KRV-2025-0042") << "staff_krv20250042";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "staff_ref";
        // Only the plain letters b, R, f and b are kept, giving brfb; the accented letters, the
        // space and the markup signs are dropped, not replaced.
        QTest::newRow("accents and markup") << QJsonValue("<b>Réf é</b>") << "staff_brfb";
    }
    void staffLogin() {
        QFETCH(QJsonValue, reference);
        QFETCH(QString, login);
        QJsonObject resa = record("r1");
        // Removes the key, so that the function meets a reservation with no reference and uses
        // "ref" in its place.
        if (reference.isUndefined())
            resa.remove("reference");
        else
            resa["reference"] = reference;
        QCOMPARE(reservation_detail::staffLogin(resa), login);
    }

    void staffPin() {
        QSet<QString> pins;
        // Six characters are required, so a small number has to keep its leading zeros.
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        for (int i = 0; i < 50; ++i) {
            const QString pin = reservation_detail::staffPin();
            QVERIFY2(sixDigits.match(pin).hasMatch(), qPrintable(pin));
            pins.insert(pin);
        }
        // Random draws may repeat, so up to 9 repeats in 50 pass, while a constant PIN leaves a
        // set of one and fails.
        QVERIFY(pins.size() > 40); // a new draw at each tap
    }

    void staffInvitation_data() {
        QTest::addColumn<QJsonObject>("resa");
        QTest::addColumn<QStringList>("lines");
        // Converted to local time as the invitation is expected to be, so the test holds in any
        // zone. On a machine set to UTC this reads 14 juin 2025 à 16:00; the quotes in the pattern
        // keep the "à" literal.
        const QString date =
            QLocale(QLocale::French, QLocale::France)
                .toString(QDateTime::fromString("2025-06-14T16:00:00Z", Qt::ISODate).toLocalTime(),
                          QStringLiteral("dd MMM yyyy 'à' HH:mm"));
        // The empty strings stand for blank lines of the message.
        const QStringList head{"*Invitation Personnel – Tavik Event*", "", "Bonjour,", "",
                               "Vous êtes invité(e) à rejoindre l'équipe pour :"};
        const QStringList tail{"",
                               "*Identifiants provisoires*",
                               "Login : staff_x",
                               "Code PIN : 123456",
                               "",
                               "Présentez ces identifiants à l'entrée le jour J.",
                               "",
                               "_Tavik Event_"};
        QTest::newRow("with a date") << record("r1")
                                     << head +
                                            QStringList{"*Événement :* " + isolated("Mariage Koné"),
                                                        "*Lieu :* " + isolated("Salle Akwaba"),
                                                        "*Date :* " + date} +
                                            tail;
        // A missing event or space gets a substitute text, but a missing date drops its whole
        // line, so the message is one line shorter.
        QTest::newRow("no date, no event, no space")
            << QJsonObject{{"id", "r2"}}
            << head + QStringList{"*Événement :* " + isolated("l'événement"), "*Lieu :* " + isolated("—")} +
                   tail;
    }
    void staffInvitation() {
        QFETCH(QJsonObject, resa);
        QFETCH(QStringList, lines);
        // split() keeps empty parts by default, so the blank lines are compared too, and a failure
        // points to the line that differs.
        QCOMPARE(reservation_detail::staffInvitation(resa, "staff_x", "123456").split('\n'), lines);
    }
};

QTEST_MAIN(TstReservationDetail)
#include "tst_reservation_detail.moc"
