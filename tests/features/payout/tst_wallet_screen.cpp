/*
 * Runs the owner's wallet screen against a fake backend: balances, history, the withdrawal and its
 * question, the test credit, and loading errors. Each test sets the wallet's JSON in the fixture,
 * opens the screen, waits for its state view to leave loading, then clicks and compares labels,
 * painted rows, snacks and recorded requests. Changing the JSON later has no effect on an open
 * screen until the wallet is read again, through the refresh button, a retry, an invalidated
 * provider or a finished operation. Dialogs belong to the Navigator, not to the screen, and are
 * looked up there.
 */
#include "core/format/bidi_text.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/compte_reception_screen.h"
#include "features/payout/screens/wallet_screen.h"
#include "payout_fixture.h"
#include "support/foreign_names.h"
#include "support/look_cases.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/error_view.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// New York is four hours behind UTC on 1 May 2024: a date of 23:30Z converted to local time would
// show 19:30, so the history test would catch the conversion.
const bool kWalletZone = testenv::useTimeZone("America/New_York");
}

namespace {
// A name pasted from a chat: Arabic, stray direction marks, 300 letters.
const QString kArabicName =
    QStringLiteral("\u202E\u0639\u0627\u0626\u0634\u0629 \u2067\u0645\u062D\u0645\u062F\u2069 ") +
    QStringLiteral("\u0632\u064A\u0646\u0628 ").repeated(58) + QStringLiteral("\u2069");
} // namespace

// One fixture serves the whole class, restarted around each test and each data row, so a wallet
// set in one of them does not carry over to the next.
class TstWalletScreen : public QObject {
    Q_OBJECT

    PayoutFixture f;

    // Any state but Loading ends the wait, Error included, so the tests of failed loads open the
    // screen the same way. On a timeout it warns and returns the screen, leaving the failure to
    // the caller's checks.
    WalletScreen* openLoaded() {
        auto* screen = f.open(new WalletScreen);
        auto* view = screen->findChild<AsyncStateView*>();
        if (!testenv::waitFor([view] { return view->state() != AsyncStateView::State::Loading; }))
            qWarning("the wallet did not load");
        return screen;
    }
    static QPushButton* button(QWidget* root, const QString& name) {
        return root->findChild<QPushButton*>(name);
    }
    static QLabel* label(QWidget* root, const QString& name) { return root->findChild<QLabel*>(name); }
    // Gives an empty string when no dialog is open, so a comparison fails with a readable message
    // instead of reading through a null pointer.
    static QString question() {
        auto* text = Navigator::instance()->findChild<QLabel*>("question");
        return text ? text->text() : QString();
    }

private slots:
    void init() {
        QVERIFY(kWalletZone);
        f.start();
    }
    void cleanup() { f.stop(); }

    // The two movements cover opposite cases: one with a status, a valid date and markup in its
    // label, the other with neither status nor label and a date that cannot be read.
    void balancesAndMovements() {
        f.payout->wallet() =
            QJsonObject{{"soldeDisponible", 230000},
                        {"soldeEnAttente", 1500},
                        {"peutRetirer", true},
                        {"compteReception", QJsonObject{{"method", "WAVE"}, {"number", "0707070707"}}},
                        {"entries", QJsonArray{QJsonObject{{"net", 0},
                                                           {"statut", "EN_ATTENTE"},
                                                           {"createdAt", "2024-05-01T23:30:00Z"},
                                                           {"libelle", "<b>Acompte</b>"}},
                                               QJsonObject{{"net", -5000}, {"createdAt", "pas une date"}}}}};
        auto* screen = openLoaded();
        QCOMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("230 000 FCFA"));
        QVERIFY(label(screen, "gel")->isVisible());
        QCOMPARE(f.spaced(label(screen, "gel")->text()), QStringLiteral("1 500 FCFA en attente (gel)"));
        QCOMPARE(f.spaced(button(screen, "retirer")->text()), QStringLiteral("Retirer 230 000 FCFA"));
        QVERIFY(button(screen, "retirer")->isEnabled());
        // The number is wrapped by isolated(), so the expected text has to be built with it too:
        // plain digits would not compare equal.
        QCOMPARE(button(screen, "compteReception")->text(), u"Reçu sur Wave "_s + isolated(u"0707070707"_s));
        auto* list = screen->findChild<ListView*>("mouvements");
        QCOMPARE(list->count(), 2);
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        const auto first = list->paintedRow(0);
        // Zero counts as a credit and takes the plus sign; just amounts below zero show a minus.
        QCOMPARE(f.spaced(first.value("montant").text), QStringLiteral("+0 FCFA"));
        QCOMPARE(first.value("libelle").text, QStringLiteral("<b>Acompte</b>"));
        // As written, whatever the device's time zone.
        QCOMPARE(first.value("date").text, QStringLiteral("01/05/2024 · 23:30"));
        QCOMPARE(first.value("attente").text, QStringLiteral("En attente"));
        const auto second = list->paintedRow(1);
        QCOMPARE(f.spaced(second.value("montant").text), QStringLiteral("-5 000 FCFA"));
        // A date that cannot be read leaves its place empty rather than showing the raw text or a
        // made-up day.
        QVERIFY(second.value("date").text.isEmpty());
        // Without a status the "attente" part is missing altogether, not painted empty.
        QVERIFY(!second.contains("attente"));
        f.grab(screen, "wallet");
    }

    // A decimal column may come as a text: the screen shows and offers the
    // amount it holds, as the withdrawal reads it, never 0.
    void amountsSentAsText_data() {
        // The same three amounts in each row, sent as numbers, as texts with decimals, and as
        // whole texts, one of them with blanks around it; the expected display does not change.
        QTest::addColumn<QJsonValue>("solde");
        QTest::addColumn<QJsonValue>("gel");
        QTest::addColumn<QJsonValue>("net");
        QTest::newRow("numbers") << QJsonValue(230000) << QJsonValue(1500) << QJsonValue(-5000);
        QTest::newRow("decimal texts")
            << QJsonValue("230000.00") << QJsonValue("1500.00") << QJsonValue("-5000.00");
        QTest::newRow("whole texts") << QJsonValue("230000") << QJsonValue(" 1500 ") << QJsonValue("-5000");
    }
    void amountsSentAsText() {
        QFETCH(QJsonValue, solde);
        QFETCH(QJsonValue, gel);
        QFETCH(QJsonValue, net);
        f.payout->wallet() =
            QJsonObject{{"soldeDisponible", solde},
                        {"soldeEnAttente", gel},
                        {"peutRetirer", true},
                        {"entries", QJsonArray{QJsonObject{{"net", net}, {"libelle", "Retrait"}}}}};
        auto* screen = openLoaded();
        QCOMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("230 000 FCFA"));
        QCOMPARE(f.spaced(label(screen, "gel")->text()), QStringLiteral("1 500 FCFA en attente (gel)"));
        QCOMPARE(f.spaced(button(screen, "retirer")->text()), QStringLiteral("Retirer 230 000 FCFA"));
        // The button depends on the balance being above zero, so a text wrongly read as 0 would
        // show here as well as in the label.
        QVERIFY(button(screen, "retirer")->isEnabled());
        auto* list = screen->findChild<ListView*>("mouvements");
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        QCOMPARE(f.spaced(list->paintedRow(0).value("montant").text), QStringLiteral("-5 000 FCFA"));
    }

    // Newest first whatever order the backend keeps; undated ones last, as received.
    void historyNewestFirst() {
        // "hier soir" is 20:00 at +01:00, that is 19:00Z, still after "hier" at 09:00Z, whose
        // fraction of a second must also be understood. The received order is mixed on purpose,
        // with the two undated entries apart from each other.
        QJsonArray entries;
        for (const auto& [libelle, createdAt] :
             {std::pair{"trois jours", "2026-12-13T10:00:00Z"}, std::pair{"sans date", ""},
              std::pair{"hier", "2026-12-15T09:00:00.250Z"},
              std::pair{"quinze jours", "2026-12-01T08:00:00Z"}, std::pair{"illisible", "pas une date"},
              std::pair{"hier soir", "2026-12-15T20:00:00+01:00"}}) {
            QJsonObject entry{{"net", 1000}, {"libelle", libelle}};
            // An empty text means the key is left out, so "sans date" tests a missing field while
            // "illisible" tests one that is present but unreadable.
            if (*createdAt)
                entry.insert("createdAt", createdAt);
            entries.append(entry);
        }
        f.payout->wallet() = QJsonObject{{"entries", entries}};
        auto* screen = openLoaded();
        auto* list = screen->findChild<ListView*>("mouvements");
        QStringList shown;
        // Read from the model and not from painted rows, so the order is checked whether or not a
        // row is in view.
        for (int row = 0; row < list->count(); ++row)
            shown << list->listModel()->data(list->listModel()->index(row, 0)).toString();
        QCOMPARE(shown,
                 (QStringList{"hier soir", "hier", "trois jours", "quinze jours", "sans date", "illisible"}));
    }

    // Every line names the receiving method as people know it.
    void methodShownByItsLabel_data() {
        // The last row is a code the screen has no label for: it is shown as received instead of
        // being hidden or replaced by a generic word.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Wave") << "WAVE"
                              << "Wave";
        QTest::newRow("Orange Money") << "ORANGE_MONEY"
                                      << "Orange Money";
        QTest::newRow("MTN") << "MTN_MOMO"
                             << "MTN Money";
        QTest::newRow("Moov") << "MOOV_MONEY"
                              << "Moov Money";
        QTest::newRow("cash") << "CASH"
                              << "Espèces";
        QTest::newRow("unknown, as sent") << "PAYPAL"
                                          << "PAYPAL";
    }
    // Checks the label in two places, the account line and the withdrawal's question. The balance
    // and "peutRetirer" are there because the question opens from a button that is otherwise
    // disabled.
    void methodShownByItsLabel() {
        QFETCH(QString, method);
        QFETCH(QString, shown);
        f.payout->wallet() =
            QJsonObject{{"soldeDisponible", 12000},
                        {"peutRetirer", true},
                        {"compteReception", QJsonObject{{"method", method}, {"number", "0505050505"}}}};
        auto* screen = openLoaded();
        const QString number = isolated(u"0505050505"_s);
        QCOMPARE(button(screen, "compteReception")->text(), u"Reçu sur "_s + shown + u" "_s + number);
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        QCOMPARE(f.spaced(question()), u"Retirer 12 000 FCFA vers "_s + shown + u" "_s + number +
                                           u" ?\n\nLe virement est traité par Tavik puis marqué payé."_s);
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
    }

    // A number pasted with a direction control in it: the account's line and
    // the withdrawal's question quote it, and the words after it stand outside
    // whatever it opened; cut to the line's width, the text leaves nothing
    // open after its "…".
    void numberKeptApart_data() { foreign_names::addDirectionControlRows(u"رقم عائشة كوني"_s); }
    // Looks at the number in full in the tooltip, cut in the account line, and quoted in the
    // question. The last two are where a direction control left open would spill over: at the cut,
    // and into the words that follow.
    void numberKeptApart() {
        QFETCH(QString, marked);
        // The marked text, a space and 300 digits: long enough that the account line must be cut.
        const QString number = marked + u" "_s + u"07"_s.repeated(150);
        f.payout->wallet() =
            QJsonObject{{"soldeDisponible", 12000},
                        {"peutRetirer", true},
                        {"compteReception", QJsonObject{{"method", "WAVE"}, {"number", number}}}};
        auto* screen = openLoaded();
        QPushButton* compte = button(screen, "compteReception");
        QTRY_VERIFY(compte->text().contains(QChar(0x2026)));
        // The cut line loses part of the number, so the tooltip has to carry the whole of it,
        // isolated as well.
        QCOMPARE(compte->toolTip(), u"Reçu sur Wave "_s + isolated(number));
        const QString cut = compte->text();
        // Counted at the very end of the cut text: the cut may fall between an opening control and
        // its closing one, and 0 means that what was opened before it has been closed again.
        QCOMPARE(foreign_names::openAt(cut, cut.size()), 0);
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        const QString asked = question();
        // The place where the screen's own words resume after the number. indexOf gives -1 when
        // they are missing, so the check that follows rules that out before the position is used.
        const qsizetype words = asked.indexOf(u" ?\n\nLe virement"_s);
        QVERIFY(words > 0);
        QCOMPARE(foreign_names::openAt(asked, words), 0);
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
    }

    // The permission has to be the JSON boolean true: absent, false and the text "true" all leave
    // withdrawal unavailable, stricter than for amounts, which may be texts. The last row is
    // allowed but has no balance, so the button names 0 FCFA and stays disabled.
    void withdrawalButton_data() {
        QTest::addColumn<QJsonObject>("wallet");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("false") << QJsonObject{{"soldeDisponible", 5000}, {"peutRetirer", false}}
                               << "Retrait indisponible" << false;
        QTest::newRow("absent") << QJsonObject{{"soldeDisponible", 5000}} << "Retrait indisponible" << false;
        QTest::newRow("text") << QJsonObject{{"soldeDisponible", 5000}, {"peutRetirer", "true"}}
                              << "Retrait indisponible" << false;
        // Nothing to withdraw: no request that could only fail.
        QTest::newRow("true at zero") << QJsonObject{{"peutRetirer", true}} << "Retirer 0 FCFA" << false;
    }
    // These wallets also lack a frozen amount, movements and a receiving account, so the same run
    // checks what stands in for each: a hidden label, the "no movement" text and an invitation to
    // fill in the account.
    void withdrawalButton() {
        QFETCH(QJsonObject, wallet);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        f.payout->wallet() = wallet;
        auto* screen = openLoaded();
        QCOMPARE(f.spaced(button(screen, "retirer")->text()), text);
        QCOMPARE(button(screen, "retirer")->isEnabled(), enabled);
        QVERIFY(!label(screen, "gel")->isVisible());
        QVERIFY(label(screen, "aucunMouvement")->isVisible());
        QCOMPARE(button(screen, "compteReception")->text(),
                 QStringLiteral("Renseignez votre compte de réception"));
    }

    // Clicks at three moments: twice before the dialog is answered, then once while the request is
    // running. A single POST must come out of it.
    void withdrawalSendsNoAmountOnce() {
        f.payout->wallet() = QJsonObject{{"soldeDisponible", 12000}, {"peutRetirer", true}};
        auto* screen = openLoaded();
        QPushButton* retirer = button(screen, "retirer");
        QTest::mouseClick(retirer, Qt::LeftButton);
        QTest::mouseClick(retirer, Qt::LeftButton);
        // No receiving account is set, so "votre compte" takes the method's place and the number's
        // place is empty, which leaves the two spaces before the question mark.
        QCOMPARE(f.spaced(question()),
                 QStringLiteral("Retirer 12 000 FCFA vers votre compte  ?\n\nLe virement est traité par "
                                "Tavik puis marqué payé."));
        // Keeps the request unanswered for a moment; with an immediate answer the disabled button
        // could not be observed.
        f.backend().delayNext(300, "/event/wallet/payout");
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QVERIFY(!retirer->isEnabled());
        QTest::mouseClick(retirer, Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("Demande de retrait envoyée"));
        QCOMPARE(f.backend().count("/event/wallet/payout", "POST"), 1);
        // The body is an empty object: the screen names the amount to the user but does not send
        // it, leaving the sum to the backend.
        QCOMPARE(f.backend().requestsTo("/event/wallet/payout", "POST").first().json(),
                 QJsonValue(QJsonObject{}));
        // Read again: the fake backend emptied the balance.
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("0 FCFA"));
    }

    // Once asked, the withdrawal is made once whatever answer is lost; the
    // wallet read again shows it, and the next withdrawal is another one.
    void oneWithdrawalWhateverIsLost_data() { write_faults::rows(); }
    // First makes one withdrawal under the given fault and counts what the backend stored, not
    // what the screen was told. For faults that are retried, it then goes through the retry and
    // checks that there is still one, and last makes a second, wanted withdrawal.
    void oneWithdrawalWhateverIsLost() {
        QFETCH(QString, fault);
        QFETCH(bool, uncertain);
        f.payout->wallet() = QJsonObject{{"soldeDisponible", 12000}, {"peutRetirer", true}};
        write_faults::begin(f.backend(), fault);
        WalletScreen* screen = openLoaded();
        // Armed after the screen has loaded, so that the withdrawal meets the fault and not the
        // first reading of the wallet.
        write_faults::arm(f.backend(), fault, "/event/wallet/payout", "/event/wallet");
        // Must exist before the clicks: it keeps the messages in order, whereas the fixture's
        // snack() gives a single text that a later message may have replaced.
        const testenv::SnackLog snacks;
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        // The first message the confirmation gives, however soon another replaces it.
        QTRY_COMPARE(snacks.first(), uncertain ? QString(write_faults::kUncertain)
                                               : QStringLiteral("Demande de retrait envoyée"));
        // One stored withdrawal even when the answer was lost: the money is asked for once
        // although the screen can just say it is uncertain.
        QCOMPARE(f.backend().collection(FakePayout::kPayouts).size(), 1);
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("0 FCFA"));
        QVERIFY(!button(screen, "retirer")->isEnabled());
        // The remaining steps concern faults after which the request is tried again.
        if (!write_faults::retried(fault))
            return;
        // What happens in between may open the screen anew, so the pointer is captured by
        // reference and the checks below use the current screen, not the first one.
        write_faults::between(f, fault, [this, &screen] { screen = openLoaded(); });
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("0 FCFA"));
        QVERIFY(!button(screen, "retirer")->isEnabled());
        QCOMPARE(f.backend().collection(FakePayout::kPayouts).size(), 1);

        // The first withdrawal emptied the balance, which disables the button. A new balance makes
        // a second one possible, and the invalidation makes the screen read it.
        f.payout->wallet().insert("soldeDisponible", 5000);
        providers().invalidate(walletProvider);
        QTRY_VERIFY(button(screen, "retirer")->isEnabled());
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().collection(FakePayout::kPayouts).size(), 2);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/wallet/payout", "POST");
        // A key used again would mark the second withdrawal as a repeat of the first. The first
        // and last requests are compared because a retried fault may have put others between them.
        QVERIFY(posts.first().header("Idempotency-Key") != posts.last().header("Idempotency-Key"));
    }

    // Cancelling and being refused both bring the button back and leave the balance alone; the
    // difference is that a cancelled dialog sends no request at all.
    void withdrawalCancelledOrRefused() {
        f.payout->wallet() = QJsonObject{{"soldeDisponible", 12000}, {"peutRetirer", true}};
        auto* screen = openLoaded();
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("annuler"), Qt::LeftButton);
        QTRY_VERIFY(button(screen, "retirer")->isEnabled());
        // Counted before the failure is armed, so the request sent further down cannot be mistaken
        // for one from the cancelled dialog.
        QCOMPARE(f.issuedCount("/event/wallet/payout"), 0);

        f.backend().failNext(403, "/event/wallet/payout");
        QTest::mouseClick(button(screen, "retirer"), Qt::LeftButton);
        QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(f.snack(), QStringLiteral("ApiException(403): Erreur simulée"));
        QTRY_VERIFY(button(screen, "retirer")->isEnabled());
        QCOMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("12 000 FCFA"));
    }

    void testCredit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("sent"); // 0: nothing sent
        // A null text leaves the dialog's suggested 50000 as it is; the other rows replace it. "25
        // 000,00" is accepted with its space and decimal comma and sent as the number 25000.
        QTest::newRow("default") << QString() << 50000.0;
        QTest::newRow("zero cents") << "25 000,00" << 25000.0;
        QTest::newRow("1e3") << "1e3" << 0.0; // no amount: said under the field
        QTest::newRow("abc") << "abc" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-5" << 0.0;
    }
    // One body for both outcomes: sent == 0 takes the refused branch and returns early, anything
    // else goes on to the request, the snack, the balance and the new movement.
    void testCredit() {
        QFETCH(QString, typed);
        QFETCH(double, sent);
        f.payout->wallet() = QJsonObject{};
        auto* screen = openLoaded();
        QTest::mouseClick(screen->findChild<QToolButton*>("tester"), Qt::LeftButton);
        QPushButton* credit = f.dialogChild("confirmer");
        QCOMPARE(credit->text(), QStringLiteral("Créditer"));
        auto* field = Navigator::instance()->findChild<QLineEdit*>("champ");
        QCOMPARE(field->text(), QStringLiteral("50000"));
        // isNull() and not isEmpty(), so that a row could still test an emptied field.
        if (!typed.isNull())
            field->setText(typed);
        QTest::mouseClick(credit, Qt::LeftButton);
        if (sent == 0) {
            testenv::runPosted(); // refused as the click is handled
            // Refused amounts stop in the dialog: no request goes out and no snack appears, the
            // reason being given beside the field the user has to correct.
            QCOMPARE(f.issuedCount("/event/wallet/simulate-credit"), 0);
            QCOMPARE(f.snack(), QString());
            // The dialog stays, saying why under the field.
            auto* line = Navigator::instance()->findChild<QLabel*>("champErreur");
            QVERIFY(line && line->isVisible());
            QVERIFY(!line->text().isEmpty());
            return;
        }
        QTRY_COMPARE(f.backend().count("/event/wallet/simulate-credit", "POST"), 1);
        // The amount travels as a JSON number whatever was typed, together with a fixed client
        // name.
        QCOMPARE(f.backend().requestsTo("/event/wallet/simulate-credit", "POST").first().jsonObject(),
                 (QJsonObject{{"montant", sent}, {"clientNom", "Client test"}}));
        QTRY_COMPARE(f.snack(),
                     QStringLiteral("Crédit test de %1 ajouté")
                         .arg(sent == 25000 ? QStringLiteral("25 000 FCFA") : QStringLiteral("50 000 FCFA")));
        // The wallet started empty, at 0 FCFA, so any other balance shows that it was read again
        // after the credit.
        QTRY_VERIFY(f.spaced(label(screen, "solde")->text()) != QStringLiteral("0 FCFA"));
        // The credit heads the history, dated.
        auto* list = screen->findChild<ListView*>("mouvements");
        QTRY_COMPARE(list->count(), 1);
        QTRY_VERIFY(!list->paintedRow(0).isEmpty());
        QCOMPARE(list->paintedRow(0).value("libelle").text, QStringLiteral("Crédit test"));
        QVERIFY(!list->paintedRow(0).value("date").text.isEmpty());
    }

    // A test credit whose answer was lost shows in the wallet read again; the
    // same amount credited on purpose after that is another credit, never
    // swallowed as the first one sent again.
    void testCreditAgainAfterLostAnswer() {
        f.payout->wallet() = QJsonObject{};
        auto* screen = openLoaded();
        // Opens the dialog and confirms it with the suggested 50 000, so both calls ask for
        // exactly the same credit.
        const auto credit = [this, screen] {
            QTest::mouseClick(screen->findChild<QToolButton*>("tester"), Qt::LeftButton);
            QTest::mouseClick(f.dialogChild("confirmer"), Qt::LeftButton);
        };
        // The backend does the work and its answer is dropped: the balance of 50 000 seen after
        // the refresh proves that the credit was recorded.
        f.backend().loseAnswerNext("/event/wallet/simulate-credit");
        credit();
        QTRY_VERIFY(f.snack().startsWith(QStringLiteral("Enregistrement incertain")));
        // This reading is what settles the uncertain credit on the screen; the second one is asked
        // for after it has come back.
        QTest::mouseClick(screen->findChild<QToolButton*>("actualiser"), Qt::LeftButton);
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("50 000 FCFA"));
        credit();
        QTRY_COMPARE(f.snack(), QStringLiteral("Crédit test de 50 000 FCFA ajouté"));
        // 50 000 twice: a balance still at 50 000 would mean the second credit had been taken for
        // the first.
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("100 000 FCFA"));
    }

    void loadFailureAndRetry() {
        f.backend().failNext(500, "/event/wallet");
        auto* screen = openLoaded();
        auto* view = screen->findChild<AsyncStateView*>();
        QCOMPARE(view->state(), AsyncStateView::State::Error);
        QCOMPARE(view->errorText(),
                 QStringLiteral("Erreur de chargement.\nApiException(500): Erreur simulée"));
        f.grab(screen, "wallet_error");
        // Emits the view's signal directly, which tests the screen's reaction to a retry and not
        // the button that sets it off.
        emit view->retry();
        QTRY_COMPARE(view->state(), AsyncStateView::State::Content);
    }

    // A desktop has no pull-to-refresh: the bar's "Actualiser" reads the wallet again.
    void refreshButtonReadsAgain() {
        f.payout->wallet() = QJsonObject{{"soldeDisponible", 1000}};
        auto* screen = openLoaded();
        const int loads = f.issuedCount("/event/wallet", "GET");
        // Changed behind the open screen, so 2 500 can appear just through a new reading.
        f.payout->wallet() = QJsonObject{{"soldeDisponible", 2500}};
        auto* refresh = screen->findChild<QToolButton*>("actualiser");
        QVERIFY(refresh && refresh->isVisible());
        QCOMPARE(refresh->toolTip(), QStringLiteral("Actualiser"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_COMPARE(f.spaced(label(screen, "solde")->text()), QStringLiteral("2 500 FCFA"));
        // Exactly one more: the button must neither skip the request nor send it twice.
        QCOMPARE(f.issuedCount("/event/wallet", "GET"), loads + 1);
    }

    void accountLineOpensTheReceivingAccount() {
        // Registered by the test itself, so that the account line has a screen to open.
        routes::add(route::compteReception, [] { return new CompteReceptionScreen; });
        auto* screen = openLoaded();
        QTest::mouseClick(button(screen, "compteReception"), Qt::LeftButton);
        QTRY_VERIFY(Navigator::instance()->findChild<CompteReceptionScreen*>());
    }

    // Loads 5000 movements, odd ones negative and even ones positive, such as -3 then +4. The
    // first two carry the long Arabic label so that it is in the pictures taken at a wide and a
    // narrow size.
    void longHistory() {
        QJsonArray entries;
        for (int i = 0; i < 5000; ++i)
            entries.append(QJsonObject{{"net", i % 2 ? -i : i},
                                       {"libelle", i < 2 ? QStringLiteral("Acompte ") + kArabicName
                                                         : QStringLiteral("Mouvement %1").arg(i)}});
        f.payout->wallet() = QJsonObject{{"entries", entries}};
        auto* screen = openLoaded();
        QCOMPARE(screen->findChild<ListView*>("mouvements")->count(), 5000);
        for (const QSize size : {QSize(860, 600), QSize(420, 900)}) {
            screen->window()->resize(size);
            f.grab(screen, QStringLiteral("wallet_long_%1x%2").arg(size.width()).arg(size.height()));
        }
    }

    // Each case at each size the screen is looked at: nothing reaches past
    // the window's sides, the withdrawal's amount shows whole, and a wallet
    // out of reach says so with "Réessayer".
    void looks_data() { testenv::lookCases("500 mouvements"); }
    // Fills the wallet for the case at hand, opens it, then repeats the same checks at each size.
    // In the pasted case the long name stands both in the movements and in place of the account's
    // number.
    void looks() {
        QFETCH(QString, data);
        const bool pasted = data == "nom colle"_L1;
        QJsonArray entries;
        const int count = data == "500 mouvements"_L1 ? 500 : 4;
        for (int i = 0; i < count; ++i)
            entries.append(QJsonObject{
                {"net", i % 2 ? -25000 * (i + 1) : 150000 + 1000 * i},
                {"statut", i == 0 ? "EN_ATTENTE" : "VALIDE"},
                {"createdAt", QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc())
                                  .addDays(-i)
                                  .toString(Qt::ISODate)},
                {"libelle", pasted ? u"Acompte "_s + testenv::pastedName() : u"Acompte mariage Kouassi"_s}});
        f.payout->wallet() = QJsonObject{
            {"soldeDisponible", 2450000},
            {"soldeEnAttente", 350000},
            {"peutRetirer", true},
            {"compteReception", QJsonObject{{"method", "ORANGE_MONEY"},
                                            {"number", pasted ? testenv::pastedName() : u"0707070707"_s}}},
            {"entries", entries}};
        // Active in the "hors ligne" case alone. It covers the opening of the screen and is ended
        // once the load has failed, before the sizes are tried.
        testenv::RefusedBackend refused(data == "hors ligne"_L1);
        auto* screen = openLoaded();
        refused.end();
        auto* view = screen->findChild<AsyncStateView*>();
        testenv::atLookSizes(screen->window(), u"wallet-"_s + QString(data).replace(u' ', u'-'), [&] {
            if (data == "hors ligne"_L1) {
                QCOMPARE(view->state(), AsyncStateView::State::Error);
                QVERIFY(view->errorView()->retryButton()->isVisible());
                return;
            }
            QPushButton* retirer = button(screen, "retirer");
            // A button narrower than its size hint would clip its text, and here that text is the
            // amount to withdraw.
            QVERIFY(retirer->width() >= retirer->sizeHint().width());
            QCOMPARE(f.spaced(label(screen, "solde")->text()), u"2 450 000 FCFA"_s);
            // A number as typed never widens the page: cut, the whole of it a hover away.
            QPushButton* compte = button(screen, "compteReception");
            // The cut and the tooltip go together: an ordinary number is shown whole and needs no
            // tooltip, a pasted one has both.
            QCOMPARE(compte->text().contains(QChar(0x2026)), pasted);
            QCOMPARE(compte->toolTip().isEmpty(), !pasted);
        });
    }
};

// The include that follows brings in the moc code for the class, which is needed here because
// Q_OBJECT is used in a source file.
QTEST_MAIN(TstWalletScreen)
#include "tst_wallet_screen.moc"
