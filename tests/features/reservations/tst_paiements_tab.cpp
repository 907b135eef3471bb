/*
 * Drives the payments tab of a reservation's detail page with simulated keys and clicks, against a
 * fake backend, and checks both what was sent and what is then shown. openTab() starts the backend
 * with a record, opens the page and hands back the tab; the tests then fill the label and the
 * amount and click save. A payment that passes the checks leads to a read of the user, a post to
 * the ledger and a reload of the record, from which the history and the paid and due amounts are
 * read. A refused one must stop at the click, with its reason under the field. The recorded
 * requests are cleared once the page is loaded, so that the counts cover the click alone.
 */
#include "core/format/money_formatter.h"
#include "detail_fixture.h"
#include "features/finance/screens/finance_screen.h"
#include "features/finance/screens/finance_widgets.h"
#include "features/finance/screens/transaction_detail_sheet.h"
#include "support/fake_finance.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "ui/kit/inputs.h"

#include <QLabel>
#include <QLineEdit>

// QtTest runs each private slot as a test, once per row of the _data slot of the same name. The
// helpers above the slots are plain members, so they are not taken for tests.
class TstPaiementsTab : public QObject {
    Q_OBJECT

    DetailFixture f;
    // Set by openTab() and null before it. Tests use it to read the page's "Finances" rows and to
    // ask for a reload.
    ReservationDetailScreen* screen = nullptr;

    // Expected amounts go through the application's formatter, so the tests depend on the numbers
    // and not on the separators it writes.
    static QString money(double amount) { return moneyFormatter("FCFA").format(amount); }
    // Records a payment through the tab's fields and waits for the reloaded record to list it.
    static void pay(_PaiementsTab* tab, const QString& libelle, const QString& montant) {
        // Counted first, so the wait below holds whatever the record already lists. The typing
        // adds to what the fields contain, so they must be empty when this is called.
        const qsizetype before = tab->transactions().size();
        QTest::keyClicks(field(tab, "libelle"), libelle);
        QTest::keyClicks(field(tab, "montant"), montant);
        QTest::mouseClick(save(tab), Qt::LeftButton);
        QTRY_COMPARE(tab->transactions().size(), before + 1);
    }

    // The detail page of `record`, loaded, on its "Paiements" tab.
    _PaiementsTab* openTab(const QJsonObject& record = DetailFixture::full()) {
        // The record must be in the backend before the page opens, since the page loads it from
        // there.
        f.start(record);
        screen = f.openDetail();
        // The page loads asynchronously. If it never finishes, the caller gets null, which is why
        // each test verifies the tab before using it.
        if (!testenv::waitFor([this] { return DetailFixture::loaded(screen); }))
            return nullptr;
        screen->view()->tabBar()->setCurrentIndex(1);
        // Lets the events posted by the change of tab run, so the caller gets a tab that has
        // settled.
        testenv::runPosted();
        return screen->view()->paiements();
    }
    static QLineEdit* field(_PaiementsTab* tab, const char* name) { return tab->findChild<QLineEdit*>(name); }
    static QPushButton* save(_PaiementsTab* tab) { return tab->findChild<QPushButton*>("enregistrer"); }

private slots:
    // QtTest calls this after each row, failed ones included, so the next openTab() starts from a
    // stopped fixture.
    void cleanup() { f.stop(); }

    // The mode is an index in the drop-down, paired with the code the backend must receive: 0
    // gives "especes", 2 "mobile_money" and 4 "cheque".
    void paymentIsRecordedThenListed_data() {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("sentLibelle");
        QTest::addColumn<double>("sentMontant");
        QTest::addColumn<QString>("sentMode");
        QTest::newRow("whole amount, cash") << "Solde"
                                            << "350000" << 0 << "Solde" << 350000.0 << "especes";
        // The space only groups digits: "1 500" must be sent as the number 1500.
        QTest::newRow("grouped amount, mobile money")
            << "Acompte 2"
            << "1 500" << 2 << "Acompte 2" << 1500.0 << "mobile_money";
        QTest::newRow("label with blanks around, trimmed") << "  Solde "
                                                           << "10" << 4 << "Solde" << 10.0 << "cheque";
        // A decimal part made only of zeros loses nothing, so "25 000,00" is taken as 25000, while
        // "1,5" is refused in refusedAmountsAreSaidNotSent().
        QTest::newRow("zero cents") << "Acompte 3"
                                    << "25 000,00" << 0 << "Acompte 3" << 25000.0 << "especes";
    }
    // Follows one payment from the fields to the request body, then to the reloaded history and
    // the amounts of the page.
    void paymentIsRecordedThenListed() {
        QFETCH(QString, libelle);
        QFETCH(QString, montant);
        QFETCH(int, mode);
        QFETCH(QString, sentLibelle);
        QFETCH(double, sentMontant);
        QFETCH(QString, sentMode);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        // The default record lists no payment, so the history starts empty and the wait for one
        // transaction below can only be met by this payment.
        QVERIFY(tab->findChild<QWidget*>("aucunPaiement")->isVisible());
        QTest::keyClicks(field(tab, "libelle"), libelle);
        QTest::keyClicks(field(tab, "montant"), montant);
        auto* modes = tab->findChild<DropDown*>("modePaiement");
        modes->setCurrentIndex(mode);
        f.backend().clearRequests();
        QTest::mouseClick(save(tab), Qt::LeftButton);
        // The list grows only with the reloaded record. Once this wait is over the post has been
        // answered, and the checks below can read the requests without waiting.
        QTRY_COMPARE(tab->transactions().size(), 1);

        // The user is read once for the payment; the body's recordedByUserId is checked against
        // that account further down.
        QCOMPARE(f.backend().count("/auth/me", "GET"), 1);
        QCOMPARE(f.backend().count("/event/finance/transactions", "POST"), 1);
        // Stays an empty object if no request matches, in which case the comparisons below fail
        // instead of reading a request that isn't there.
        QJsonObject sent;
        for (const FakeRequest& request : f.backend().requests())
            if (request.path.endsWith("/event/finance/transactions"))
                sent = request.jsonObject();
        QCOMPARE(sent.value("libelle").toString(), sentLibelle);
        QCOMPARE(sent.value("montant").toDouble(), sentMontant);
        QCOMPARE(sent.value("modePaiement").toString(), sentMode);
        QCOMPARE(sent.value("type").toString(), QStringLiteral("ENTREE"));
        QCOMPARE(sent.value("categorie").toString(), QStringLiteral("reservation"));
        QCOMPARE(sent.value("reservationId").toString(), QStringLiteral("r1"));
        QCOMPARE(sent.value("recordedByUserId").toString(), QStringLiteral("me"));
        // The date is the time of the click, so only its format is checked: ISO with milliseconds.
        QVERIFY(QDateTime::fromString(sent.value("datePaiement").toString(), Qt::ISODateWithMs).isValid());

        // Both fields emptied, the mode kept; the reloaded record lists the payment.
        QCOMPARE(field(tab, "libelle")->text(), QString());
        QCOMPARE(field(tab, "montant")->text(), QString());
        QCOMPARE(modes->currentIndex(), mode);
        // Waits for the layout to give the list a real width before a row is painted and its texts
        // are read.
        QTRY_VERIFY(tab->list()->viewport()->width() > 300);
        const RowCanvas::Recording row = tab->list()->paintedRow(0);
        QCOMPARE(row["montant"].text, moneyFormatter("FCFA").format(sentMontant));
        // Only the mode's label is compared, because the date after the separator changes with
        // each run.
        QVERIFY(row["details"].text.startsWith(modes->currentText() + " · "));
        QVERIFY(tab->list()->isVisible());
        // The reservation has been paid that much more.
        QCOMPARE(DetailFixture::row(screen, "Finances.Acompte versé").value_or("absent"),
                 money(150000 + sentMontant));
        // The record starts with 350,000 due: the "Solde" row leaves 0 and the "Acompte 2" row
        // 348,500. A missing line of the page reads as "absent", so the comparison fails with a
        // clear text.
        QCOMPARE(DetailFixture::row(screen, "Finances.Reste à payer").value_or("absent"),
                 money(350000 - sentMontant));
    }

    // Finance lists the payment as the ledger's; deleting it there takes it back from
    // the reservation, whose next load shows it paid as before.
    void paymentDeletedInFinanceIsTakenBack() {
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        // Made before the payment and kept to the end of the test, because the payment, its
        // listing in Finance and its deletion concern the same backend.
        FakeFinance ledger(f.backend());
        pay(tab, "Solde partiel", "100000");
        // No wait is needed: pay() returns once the reloaded record lists the payment, and the
        // amount due comes from that record, 350,000 less 100,000.
        QCOMPARE(DetailFixture::row(screen, "Finances.Reste à payer").value_or("absent"), money(250000));

        auto* finance = new FinanceScreen;
        f.nav()->push(finance);
        QTRY_COMPARE(finance->list()->count(), 1);
        // The summary has its own state, so it is waited for apart from the list.
        QTRY_COMPARE(finance->summaryState(), QStringLiteral("cards"));
        // The card's value leaves out the currency. The no-break space and the unit are added here
        // to match the formatter's full text.
        QCOMPARE(finance->cards()->card(0)->value() + QStringLiteral("\u00A0FCFA"), money(100000));
        // The click below aims at the centre of the first row, which needs a list already laid
        // out.
        QTRY_VERIFY(finance->list()->viewport()->width() > 300);
        QTest::mouseClick(finance->list()->viewport(), Qt::LeftButton, {},
                          finance->list()->rowRect(0).center());
        _TransactionDetailSheet* sheet = testenv::overlayOf<_TransactionDetailSheet>(f.nav());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QWidget* confirmation = nullptr;
        // The condition is evaluated again at each try, so the pointer is read afresh each time.
        // The name is checked too, because the detail sheet is itself an overlay and may still be
        // the current one.
        QTRY_VERIFY((confirmation = f.nav()->currentOverlay()) &&
                    confirmation->objectName() == "confirmationSuppression");
        QTest::mouseClick(confirmation->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
        QTRY_COMPARE(finance->listState(), QStringLiteral("empty"));

        // The sheet and the confirmation must be gone before the page under them is left.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        f.nav()->pop();
        // The detail page stayed open beneath Finance with the record it had loaded; this reload
        // is what brings in the deletion.
        screen->refresh();
        QTRY_COMPARE(tab->transactions().size(), 0);
        QCOMPARE(DetailFixture::row(screen, "Finances.Acompte versé").value_or("absent"), money(150000));
        QCOMPARE(DetailFixture::row(screen, "Finances.Reste à payer").value_or("absent"), money(350000));
    }

    // Each row leaves one field missing, so the test can tell the field that must complain from
    // the one that must stay silent.
    void emptyFieldsDoNothing_data() {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("missing"); // the field that says it is required
        QTest::newRow("no label") << ""
                                  << "100"
                                  << "libelle";
        // Blanks are no label: refused as an empty one, never sent empty.
        QTest::newRow("label of blanks") << "   "
                                         << "100"
                                         << "libelle";
        QTest::newRow("no amount") << "Acompte"
                                   << ""
                                   << "montant";
    }
    void emptyFieldsDoNothing() {
        QFETCH(QString, libelle);
        QFETCH(QString, montant);
        QFETCH(QString, missing);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "libelle"), libelle);
        QTest::keyClicks(field(tab, "montant"), montant);
        f.backend().clearRequests();
        // Refused as the click is handled: nothing was sent.
        QTest::mouseClick(save(tab), Qt::LeftButton);
        QCOMPARE(f.issued().size(), 0);
        // A missing field is reported beside it, not by a snack bar.
        QVERIFY(!SnackBar::current());
        // Said under the field that is missing, and only there.
        for (const QString& name : {QStringLiteral("libelle"), QStringLiteral("montant")}) {
            // Each field's error label is found by the field's name followed by "Erreur". Both are
            // checked, so a message under the wrong field fails as well.
            auto* line = tab->findChild<QLabel*>(name + QStringLiteral("Erreur"));
            QVERIFY(line);
            QCOMPARE(line->isVisibleTo(tab), name == missing);
            // The label that isn't shown must be empty too, not just hidden with an old text.
            QCOMPARE(line->text(), name == missing ? QStringLiteral("Requis") : QString());
        }
    }

    // Amounts are whole FCFA: a decimal part, a sign or a text that is no
    // amount is refused under the field, never sent, and the fields stay.
    void refusedAmountsAreSaidNotSent_data() {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("erreur");
        const QString decimals = "Pas de décimales : les montants sont en FCFA entiers";
        const QString unreadable = "Montant illisible : des chiffres, groupés par des espaces";
        // A point and a comma both count as a decimal separator here, and digits other than zero
        // after it are refused rather than rounded.
        QTest::newRow("fraction") << "1500.5" << decimals;
        QTest::newRow("comma") << "1,5" << decimals;
        // This text has both a sign and decimals: the sign is the one reported.
        QTest::newRow("negative") << "-1 500 000,50"
                                  << "Un montant ne peut pas être négatif";
        QTest::newRow("lone point") << "." << unreadable;
        QTest::newRow("two points") << "1.2.3" << unreadable;
        QTest::newRow("zero") << "0"
                              << "Le montant doit être supérieur à 0";
        // A comma before three digits could mean 25 or 25 thousand, so the amount is refused and
        // the message shows the unambiguous spelling, grouped with a narrow no-break space.
        QTest::newRow("english thousands") << "25,000"
                                           << "Montant ambigu : écrivez 25\u202F000";
    }
    void refusedAmountsAreSaidNotSent() {
        QFETCH(QString, montant);
        QFETCH(QString, erreur);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "libelle"), "Acompte");
        QTest::keyClicks(field(tab, "montant"), montant);
        // Makes sure the field took the text unchanged; otherwise the refusal could be that of
        // another amount.
        QCOMPARE(field(tab, "montant")->text(), montant);
        f.backend().clearRequests();
        // Refused as the click is handled: nothing was sent.
        QTest::mouseClick(save(tab), Qt::LeftButton);
        QCOMPARE(f.issued().size(), 0);
        QVERIFY(!SnackBar::current());
        QLabel* line = tab->findChild<QLabel*>("montantErreur");
        QVERIFY(line && line->isVisibleTo(tab));
        QCOMPARE(line->text(), erreur);
        QCOMPARE(field(tab, "libelle")->text(), QStringLiteral("Acompte"));
    }

    // A payment above what is still due (350 000 of 500 000) is recorded only
    // once the user confirms it, the excess named; cancelled, nothing is sent.
    void paymentAboveWhatIsDueAsksFirst_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void paymentAboveWhatIsDueAsksFirst() {
        QFETCH(bool, confirmed);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "libelle"), "Solde");
        // 350,000 is due, so 400,000 exceeds it by 50,000: the two figures the dialog must name.
        QTest::keyClicks(field(tab, "montant"), "400 000");
        f.backend().clearRequests();
        QTest::mouseClick(save(tab), Qt::LeftButton);
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = f.nav()->currentOverlay()) && dialog->objectName() == "confirmationExcedent");
        QCOMPARE(dialog->findChild<QLabel*>("excedent")->text(), "Ce paiement dépasse de " + money(50000) +
                                                                     " le reste à payer (" + money(350000) +
                                                                     "). L'enregistrer quand même ?");
        QTest::mouseClick(dialog->findChild<QPushButton*>(confirmed ? "confirmer" : "annuler"),
                          Qt::LeftButton);
        // Covers both answers: after a cancel the tab must be free again before the absence of a
        // post means anything.
        QTRY_VERIFY(!tab->isBusy());
        if (confirmed) {
            QTRY_COMPARE(tab->transactions().size(), 1);
            QCOMPARE(f.backend().requestsTo("/event/finance/transactions", "POST")[0].jsonObject().value(
                         "montant"),
                     QJsonValue(400000.0));
        } else {
            QCOMPARE(f.issuedCount("/event/finance/transactions", "POST"), 0);
            // The amount stays as typed, space included, so the user can correct it.
            QCOMPARE(field(tab, "montant")->text(), QStringLiteral("400 000"));
        }
    }

    void failuresSayWhyAndKeepTheFields_data() {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("fault"); // "", "me", "post", "offline"
        QTest::newRow("me refused") << "100"
                                    << "me";
        QTest::newRow("ledger refused") << "100"
                                        << "post";
        QTest::newRow("offline") << "100"
                                 << "offline";
    }
    // Makes one step of the sending fail per row: the read of the user, the post to the ledger, or
    // the connection itself. The outcome must be the same each time: an error message, the fields
    // kept and the button usable again.
    void failuresSayWhyAndKeepTheFields() {
        QFETCH(QString, montant);
        QFETCH(QString, fault);
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "libelle"), "Acompte");
        field(tab, "montant")->setText(montant);
        if (fault == "me")
            f.backend().failNext(500, "/auth/me");
        else if (fault == "post")
            f.backend().failNext(400, "/event/finance/transactions");
        else if (fault == "offline")
            f.backend().dropNext({}, -1);
        // Clears only the record of past requests; the fault set above still waits for the click.
        f.backend().clearRequests();
        QTest::mouseClick(save(tab), Qt::LeftButton);
        // The click must mark the tab busy before it returns, or this wait would end at once. The
        // snack bar must likewise be up by the time the tab is free, as it is read without a wait.
        QTRY_VERIFY(!tab->isBusy());
        QVERIFY(SnackBar::current());
        QVERIFY(SnackBar::current()->text().startsWith("Erreur : "));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        QCOMPARE(field(tab, "libelle")->text(), QStringLiteral("Acompte"));
        QCOMPARE(field(tab, "montant")->text(), montant);
        // The user is read before the payment is posted, so a failure there or a dropped
        // connection must leave the ledger without a request.
        if (fault != "post")
            QCOMPARE(f.issuedCount("/event/finance/transactions", "POST"), 0);
        QVERIFY(save(tab)->isEnabled());
    }

    void headingsReadAsWritten() {
        QJsonObject record = DetailFixture::full();
        record["transactions"] = QJsonArray{QJsonObject{{"libelle", "Acompte"}, {"montant", 1000}}};
        _PaiementsTab* tab = openTab(record);
        QVERIFY(tab);
        QStringList shown;
        // Only labels visible in the tab count, so a heading that exists but is hidden fails. The
        // joined texts are printed on failure to show what was there instead.
        for (const QLabel* label : tab->findChildren<QLabel*>())
            if (label->isVisibleTo(tab))
                shown << label->text();
        QVERIFY2(shown.contains("Enregistrer un paiement"), qPrintable(shown.join('|')));
        QVERIFY2(shown.contains("Historique"), qPrintable(shown.join('|')));
    }

    // Letters, a sign or a point stay in sight, to be refused, never dropped
    // for the digits around them to join into another amount.
    void amountKeepsWhatIsTypedInSight() {
        _PaiementsTab* tab = openTab();
        QVERIFY(tab);
        QTest::keyClicks(field(tab, "libelle"), "Solde");
        // Keeping only the digits would turn this text into 1235, an amount that would be
        // accepted.
        QTest::keyClicks(field(tab, "montant"), "1a2-3.5e");
        QCOMPARE(field(tab, "montant")->text(), QStringLiteral("1a2-3.5e"));
        // The message is already there before save is clicked: the amount is judged as it is
        // typed.
        QCOMPARE(tab->findChild<QLabel*>("montantErreur")->text(),
                 QStringLiteral("Montant illisible : des chiffres, groupés par des espaces"));
        f.backend().clearRequests();
        QTest::mouseClick(save(tab), Qt::LeftButton);
        QCOMPARE(f.issued().size(), 0);
        // A look by eye, the label of blanks refused too, under 900 px.
        field(tab, "libelle")->setText("   ");
        QTest::mouseClick(save(tab), Qt::LeftButton);
        // These captures are for viewing and are compared with nothing; the second click above
        // puts both error messages in them.
        for (const QSize size : {QSize(860, 600), QSize(640, 720)}) {
            tab->window()->resize(size);
            testenv::grabBothThemes(
                tab, QStringLiteral("paiement-refuse-%1x%2").arg(size.width()).arg(size.height()));
        }
    }

    void historyShowsTheRecordsTransactions_data() {
        QTest::addColumn<QJsonObject>("transaction");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("details");
        // The expected dates are built in French and in local time, so the rows hold in whatever
        // time zone the tests run.
        const QLocale fr(QLocale::French, QLocale::France);
        const QString paid = fr.toString(
            QDateTime::fromString("2025-06-01T10:30:00Z", Qt::ISODate).toLocalTime(), "dd MMM · HH:mm");
        const QString created = fr.toString(
            QDateTime::fromString("2025-05-02T08:00:00Z", Qt::ISODate).toLocalTime(), "dd MMM · HH:mm");
        QTest::newRow("known mode") << QJsonObject{{"libelle", "Acompte"},
                                                   {"montant", 1000},
                                                   {"modePaiement", "virement"},
                                                   {"datePaiement", "2025-06-01T10:30:00Z"}}
                                    << "Acompte"
                                    << "Virement · " + paid;
        // A code with no known label is shown as it is, and without a payment date the creation
        // date takes its place.
        QTest::newRow("unknown mode shows its code, creation date")
            << QJsonObject{{"libelle", "X"}, {"modePaiement", "wave"}, {"createdAt", "2025-05-02T08:00:00Z"}}
            << "X"
            << "wave · " + created;
        QTest::newRow("no label, no mode, no date") << QJsonObject{{"montant", 5}} << "—"
                                                    << "— · —";
        // Labels are free text: the markup must appear character for character and not be
        // rendered.
        QTest::newRow("hostile label as typed")
            << QJsonObject{{"libelle", "<img src=/etc/x.png><b>X</b>"}} << "<img src=/etc/x.png><b>X</b>"
            << "— · —";
    }
    void historyShowsTheRecordsTransactions() {
        QFETCH(QJsonObject, transaction);
        QFETCH(QString, libelle);
        QFETCH(QString, details);
        QJsonObject record = DetailFixture::full();
        // The string and the number around the transaction are not objects and must be skipped,
        // which leaves one row, at index 0.
        record["transactions"] = QJsonArray{"pas un objet", transaction, 42};
        _PaiementsTab* tab = openTab(record);
        QVERIFY(tab);
        QCOMPARE(tab->transactions().size(), 1);
        QTRY_VERIFY(tab->list()->viewport()->width() > 300);
        const RowCanvas::Recording row = tab->list()->paintedRow(0);
        QCOMPARE(row["libelle"].text, libelle);
        QCOMPARE(row["details"].text, details);
    }

    // Checks that a long history stays cheap and that its last row can be reached.
    void thousandsOfPaymentsAreOneList() {
        QJsonObject record = DetailFixture::full();
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(QJsonObject{{"libelle", QStringLiteral("Versement %1").arg(i)},
                                    {"montant", 1000 + i},
                                    {"modePaiement", "especes"},
                                    {"datePaiement", "2025-06-01T10:30:00Z"}});
        record["transactions"] = many;
        _PaiementsTab* tab = openTab(record);
        QVERIFY(tab);
        QCOMPARE(tab->transactions().size(), 5000);
        QTRY_VERIFY(tab->list()->viewport()->width() > 300);
        // With 5,000 payments, fewer than 100 widgets shows that the rows are painted by the list
        // and aren't widgets of their own.
        QVERIFY(tab->findChildren<QWidget*>().size() < 100);
        // Brings the last row, index 4999, into view before it is painted and read.
        tab->list()->scrollToBottom();
        QCOMPARE(tab->list()->paintedRow(4999)["libelle"].text, QStringLiteral("Versement 4999"));
        QWidget* page = f.nav()->currentPage();
        f.grab(page, "paiements");
        f.nav()->resize(420, 760);
        f.grab(page, "paiements-narrow");
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration it refers to.
QTEST_MAIN(TstPaiementsTab)
#include "tst_paiements_tab.moc"
