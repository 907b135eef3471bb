/*
 * Drives the receiving-account form with simulated clicks and key strokes against a fake backend,
 * and checks what it shows, when it can be saved and which PUT body it sends. Each test gets a
 * fresh fixture, puts its account or its fault in place, then opens the screen through
 * openLoaded(), because loading starts with the opening. Widgets are reached by object name, so
 * those names are a contract with the screen. A finished save shows in the request the backend
 * recorded and in the navigator's depth, which falls from 2 to 1.
 */
#include "core/errors.h"
#include "features/payout/screens/compte_reception_screen.h"
#include "payout_fixture.h"
#include "support/write_faults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TstCompteReceptionScreen : public QObject {
    Q_OBJECT

    PayoutFixture f;

    CompteReceptionScreen* openLoaded() {
        auto* screen = f.open(new CompteReceptionScreen);
        // A load that runs out of time only logs a warning and the screen is returned all the
        // same, so the caller's own checks then run on a form that is still loading.
        if (!testenv::waitFor([screen] { return !screen->isLoading(); }))
            qWarning("the account did not load");
        return screen;
    }
    // findChild() gives null when no child of that type bears the name, and the tests use the
    // result directly, so a button renamed in the screen must be renamed here too.
    static QPushButton* button(QWidget* screen, const QString& name) {
        return screen->findChild<QPushButton*>(name);
    }
    static QLineEdit* edit(QWidget* screen, const QString& name) {
        return screen->findChild<QLineEdit*>(name);
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void loadFillsTheForm() {
        // account() gives access to the fake's own record, so assigning to it sets what the load
        // will answer. The mixed separators and the markup would reveal a field that rewrites what
        // it receives.
        f.payout->account() = QJsonObject{
            {"payoutMethod", "ORANGE_MONEY"}, {"payoutNumber", "07 00-00 00"}, {"payoutName", "<b>Awa</b>"}};
        auto* screen = openLoaded();
        QCOMPARE(screen->payoutMethod(), QStringLiteral("ORANGE_MONEY"));
        QCOMPARE(button(screen, "methode_ORANGE_MONEY")->property("selected").toBool(), true);
        QCOMPARE(button(screen, "methode_WAVE")->property("selected").toBool(), false);
        // A number from the backend is shown as it is, whatever the typing filter.
        QCOMPARE(edit(screen, "numero")->text(), QStringLiteral("07 00-00 00"));
        QCOMPARE(edit(screen, "nom")->text(), QStringLiteral("<b>Awa</b>"));
        // isHidden() tells that the label itself was hidden; !isVisible() would also hold if only
        // a parent were not shown.
        QVERIFY(screen->findChild<QLabel*>("loadError")->isHidden());
        QVERIFY(button(screen, "enregistrer")->isEnabled());
        f.grab(screen, "compte_reception");
    }

    void loadFailureWarnsAndFormStaysUsable() {
        f.backend().failNext(500, "/organization/payout");
        auto* screen = openLoaded();
        auto* warning = screen->findChild<QLabel*>("loadError");
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(),
                 QStringLiteral("Compte non chargé (ApiException(500): Erreur simulée). Vous "
                                "pouvez tout de même l'enregistrer."));
        // The warning embeds the text of an error, which a label left to detect its format could
        // render as markup.
        QCOMPARE(warning->textFormat(), Qt::PlainText);
        QVERIFY(!button(screen, "enregistrer")->isEnabled()); // nothing chosen
        // Cash needs no number, so this single click is enough to complete the form after a failed
        // load.
        QTest::mouseClick(button(screen, "methode_CASH"), Qt::LeftButton);
        QVERIFY(button(screen, "enregistrer")->isEnabled());
        f.grab(screen, "compte_reception_offline");
    }

    void numberRule_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("7 digits") << "methode_WAVE"
                                  << "0700000"
                                  << "0700000" << false;
        // Eight digits is the lowest accepted count; the row above stops one short of it.
        QTest::newRow("8 digits") << "methode_MTN_MOMO"
                                  << "07000000"
                                  << "07000000" << true;
        // The digits alone (07, 00, 0000) make eight, which would be enough, so it is the letters
        // that cause the refusal.
        QTest::newRow("letters kept in sight, refused") << "methode_WAVE"
                                                        << "07ab00c0000"
                                                        << "07ab00c0000" << false;
        // Nine digits remain once the plus and the spaces are left out, so separators neither
        // count nor block the save.
        QTest::newRow("spaces and a plus") << "methode_WAVE"
                                           << "+225 07 00 00"
                                           << "+225 07 00 00" << true;
        QTest::newRow("cash needs none") << "methode_CASH"
                                         << ""
                                         << "" << true;
    }
    void numberRule() {
        QFETCH(QString, method);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, enabled);
        auto* screen = openLoaded();
        QTest::mouseClick(button(screen, method), Qt::LeftButton);
        // Keys are sent one by one so that they pass through the field's input handling, as
        // setText() would not. The cash row types nothing, its number field being hidden.
        if (!typed.isEmpty())
            QTest::keyClicks(edit(screen, "numero"), typed);
        QCOMPARE(edit(screen, "numero")->text(), shown);
        QCOMPARE(button(screen, "enregistrer")->isEnabled(), enabled);
    }

    // A mobile number has 15 digits at most (the international numbering's
    // limit); a longer one is said under the field and cannot be saved.
    void numberLengthBound_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("message");
        const QString tooLong = QStringLiteral("Numéro trop long : 15 chiffres au maximum");
        QTest::newRow("15 digits") << 15 << "methode_WAVE" << true << QString();
        QTest::newRow("16 digits") << 16 << "methode_WAVE" << false << tooLong;
        // Far past the limit the field still takes the digits: the length is reported, not cut
        // off.
        QTest::newRow("60 digits") << 60 << "methode_ORANGE_MONEY" << false << tooLong;
        // The 60 digits are typed under Wave before cash is chosen, so a number too long to save
        // must stop blocking, and lose its message, once the method no longer sends it.
        QTest::newRow("cash sends no number") << 60 << "methode_CASH" << true << QString();
    }
    void numberLengthBound() {
        QFETCH(int, digits);
        QFETCH(QString, method);
        QFETCH(bool, enabled);
        QFETCH(QString, message);
        auto* screen = openLoaded();
        // Wave comes first in each row because the number field has to be visible for typing; the
        // row's own method follows, so the rule must also be applied again when the method
        // changes.
        QTest::mouseClick(button(screen, "methode_WAVE"), Qt::LeftButton);
        QTest::keyClicks(edit(screen, "numero"), QString(digits, QLatin1Char('7')));
        QTest::mouseClick(button(screen, method), Qt::LeftButton);
        QCOMPARE(button(screen, "enregistrer")->isEnabled(), enabled);
        auto* error = screen->findChild<QLabel*>("numeroErreur");
        QVERIFY(error);
        // A hidden label counts as no message, whatever text it may still hold. isVisibleTo() asks
        // about the label within the screen, without depending on the window being shown.
        QCOMPARE(error->isVisibleTo(screen) ? error->text() : QString(), message);
        if (!message.isEmpty())
            f.grab(screen, "compte_reception_trop_long");
    }

    void cashHidesTheNumberAndSendsNull() {
        auto* screen = openLoaded();
        QTest::mouseClick(button(screen, "methode_WAVE"), Qt::LeftButton);
        QTest::keyClicks(edit(screen, "numero"), "0700000000");
        // A name made of blanks must leave as null, not as spaces or an empty string.
        QTest::keyClicks(edit(screen, "nom"), "   ");
        QTest::mouseClick(button(screen, "methode_CASH"), Qt::LeftButton);
        QVERIFY(!edit(screen, "numero")->isVisible());
        // Going back to Wave proves that cash hides the number without erasing it, so the null
        // sent below comes from the method and not from an emptied field.
        QTest::mouseClick(button(screen, "methode_WAVE"), Qt::LeftButton);
        QVERIFY(edit(screen, "numero")->isVisible());
        QCOMPARE(edit(screen, "numero")->text(), QStringLiteral("0700000000"));
        QTest::mouseClick(button(screen, "methode_CASH"), Qt::LeftButton);

        QTest::mouseClick(button(screen, "enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/organization/payout", "PUT"), 1);
        // The whole body is compared, so a key left out would fail as well: null is sent
        // explicitly.
        QCOMPARE(f.backend().lastRequest().jsonObject(), (QJsonObject{{"payoutMethod", "CASH"},
                                                                      {"payoutNumber", QJsonValue::Null},
                                                                      {"payoutName", QJsonValue::Null}}));
        QTRY_COMPARE(f.snack(), QStringLiteral("Compte de réception enregistré ✅"));
        QTRY_COMPARE(f.nav()->depth(), 1);
    }

    void saveSendsTrimmedValuesOnce() {
        f.payout->account() =
            QJsonObject{{"payoutMethod", "OTHER_WALLET"}, {"payoutNumber", " 07 00 00 00 "}};
        auto* screen = openLoaded();
        // The stored method has no button of its own. None may appear selected, yet the save must
        // send that method back unchanged.
        for (const char* name : {"methode_WAVE", "methode_ORANGE_MONEY", "methode_MTN_MOMO",
                                 "methode_MOOV_MONEY", "methode_CASH"})
            QCOMPARE(button(screen, name)->property("selected").toBool(), false);
        edit(screen, "nom")->setText("  Awa Koné ");
        // The delay keeps the first save under way while the second click arrives; the count below
        // proves that this click sent nothing.
        f.backend().delayNext(300, "/organization/payout");
        QTest::mouseClick(button(screen, "enregistrer"), Qt::LeftButton);
        QTest::mouseClick(button(screen, "enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.backend().count("/organization/payout", "PUT"), 1);
        // Only the ends are trimmed: the spaces inside the number stay.
        QCOMPARE(f.backend().requestsTo("/organization/payout", "PUT").first().jsonObject(),
                 (QJsonObject{{"payoutMethod", "OTHER_WALLET"},
                              {"payoutNumber", "07 00 00 00"},
                              {"payoutName", "Awa Koné"}}));
    }

    // A save the backend answered with a failure keeps the form and says what
    // is known: a 500 may come after the account was written (uncertain, the
    // retry under its key), a 503 or a refusal wrote nothing. The retry saves.
    void saveFailureKeepsTheForm_data() {
        const QString failed = QStringLiteral("Échec de l'enregistrement : ApiException(%1): Erreur simulée");
        write_faults::answeredRows(failed);
        // A refusal of the data itself: nothing is written, and the message carries the status,
        // here 422.
        QTest::newRow("422") << 422 << false << failed.arg(422);
    }
    void saveFailureKeepsTheForm() {
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(QString, said);
        auto* screen = openLoaded();
        QTest::mouseClick(button(screen, "methode_MOOV_MONEY"), Qt::LeftButton);
        QTest::keyClicks(edit(screen, "numero"), "01010101");
        // The fault is set after loading, and for PUT only, so it meets the save and not the GET
        // on the same path.
        write_faults::answerNext(f.backend(), status, landed, "/organization/payout", "PUT");
        QTest::mouseClick(button(screen, "enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), said);
        QTRY_VERIFY(button(screen, "enregistrer")->isEnabled());
        QCOMPARE(edit(screen, "numero")->text(), QStringLiteral("01010101"));
        // Depth 2 means the form is still on top of the page under it.
        QCOMPARE(f.nav()->depth(), 2);
        // When the write landed despite the failing answer, the fake already holds the new method;
        // otherwise its account is still empty, since no account was set up.
        QCOMPARE(f.payout->account().value("payoutMethod").toString(), landed ? "MOOV_MONEY" : QString());

        QTest::mouseClick(button(screen, "enregistrer"), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.payout->account().value("payoutNumber").toString(), QStringLiteral("01010101"));
        // The key expected on the retry is derived from the message shown, which ties what the
        // user is told to what the second request carries.
        QCOMPARE(write_faults::retryKey(f.backend(), "/organization/payout", "PUT"),
                 write_faults::retryKeyAfter(said));
    }
};

QTEST_MAIN(TstCompteReceptionScreen)
#include "tst_compte_reception_screen.moc"
