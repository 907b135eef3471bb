/*
 * Drives the sheet that records a finance transaction, from typed fields to the request the fake
 * backend receives. Each test opens the screen, waits for its month, taps the button that opens
 * the sheet, fills it in and saves. A save then ends in one of three ways: refused on the spot
 * with nothing sent, posted to the ledger, or kept in the offline queue until a synchronisation
 * sends it. The tests tell these apart by the message shown, the POST count, the stored queue and
 * whether the sheet is still open. Expected dates rest on the fixture's fixed clock and on the
 * time zone pinned here.
 */
#include "core/offline/offline_queue.h"
#include "finance_fixture.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "support/queue_case.h"
#include "support/write_faults.h"
#include "ui/kit/inputs.h"

#include <QCalendarWidget>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Set while the program's globals are initialised, before main runs, so that local times are read
// in this zone from the start. init() checks the result, because the UTC dates expected below hold
// only at UTC+1.
const bool kZone = testenv::useTimeZone("Africa/Lagos"); // UTC+1 all year

const QString kLedger = QStringLiteral("/event/finance/transactions");
const QString kSummary = QStringLiteral("/event/finance/summary");
const QString kQueued =
    QStringLiteral("Transaction enregistrée hors-ligne — synchronisation au retour du réseau.");

} // namespace

// QTest runs init and cleanup around each test and each data row, so request counts and the queue
// start afresh with f.start().
class TstAddTransactionSheet : public QObject {
    Q_OBJECT

    FinanceFixture f;
    // The screen behind the current sheet, set by openSheet(). It belongs to the running test
    // only: the next one opens another.
    FinanceScreen* screen = nullptr;

    // Fills `screen` as soon as the screen is open, even if the sheet then fails to appear, so
    // callers check the returned sheet before going on.
    _AddTransactionSheet* openSheet() { return f.openSheet(&screen); }
    // Sends real key presses, so the field's own input handling runs as it would for a user. The
    // text is added to what the field holds, and the field must exist, as the pointer is not
    // checked.
    static void type(QWidget* sheet, const char* field, const QString& text) {
        QWidget* input = sheet->findChild<QWidget*>(field);
        QTest::keyClicks(input, text);
    }
    static void save(QWidget* sheet) {
        QTest::mouseClick(sheet->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
    }

private slots:
    void init() {
        QVERIFY(kZone);
        f.start();
    }
    void cleanup() { f.stop(); }

    void labelAndAmountRequired_data() {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("said");
        // A label of blanks counts as missing.
        QTest::newRow("no label") << "   "
                                  << "1000"
                                  << "Libellé requis";
        QTest::newRow("no amount") << "Loyer"
                                   << ""
                                   << "Montant requis";
        // When both are missing, one message names both instead of stopping at the first.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Libellé et montant requis";
    }
    void labelAndAmountRequired() {
        QFETCH(QString, libelle);
        QFETCH(QString, montant);
        QFETCH(QString, said);
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        type(sheet, "libelle", libelle);
        type(sheet, "montant", montant);
        save(sheet);
        // Compared at once, without waiting: the refusal must come within the click's own
        // handling, before any request could go out.
        QCOMPARE(FinanceFixture::snack(), said);
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        // The refusal is shown as the save is handled: nothing was sent.
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        QVERIFY(f.sheetOpen());
    }

    void typeResetsCategory() {
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        auto* categorie = sheet->findChild<DropDown*>("categorie");
        QCOMPARE(categorie->count(), 2);
        QCOMPARE(categorie->itemText(1), QStringLiteral("Solde"));
        // Setting the index of a combo box does not emit `activated`, which is the signal of a
        // user's pick, so the test emits it as well.
        categorie->setCurrentIndex(1);
        emit categorie->activated(1);
        QCOMPARE(sheet->category(), QStringLiteral("solde"));
        // The two types have different category lists. Keeping index 1 across the switch would
        // turn "solde" into "salaire"; the sheet goes back to the first entry, "depense", instead.
        QTest::mouseClick(sheet->findChild<QPushButton*>("type_SORTIE"), Qt::LeftButton);
        QCOMPARE(sheet->category(), QStringLiteral("depense"));
        QCOMPARE(categorie->currentText(), QStringLiteral("Dépense"));
        QCOMPARE(categorie->itemText(1), QStringLiteral("Salaire"));
        QTest::mouseClick(sheet->findChild<QPushButton*>("type_ENTREE"), Qt::LeftButton);
        categorie->setCurrentIndex(1);
        emit categorie->activated(1);
        // Tapping the selected type again resets the category too.
        QTest::mouseClick(sheet->findChild<QPushButton*>("type_ENTREE"), Qt::LeftButton);
        // The second tap must leave the type selected: it stays ENTREE and its button stays
        // checked, while the category falls back from "solde" to "acompte".
        QCOMPARE(sheet->type(), QStringLiteral("ENTREE"));
        QCOMPARE(sheet->category(), QStringLiteral("acompte"));
        QVERIFY(sheet->findChild<QPushButton*>("type_ENTREE")->isChecked());
        QVERIFY(!sheet->findChild<QPushButton*>("type_SORTIE")->isChecked());
        auto* modes = sheet->findChild<DropDown*>("mode");
        QStringList labels;
        for (int i = 0; i < modes->count(); ++i)
            labels << modes->itemText(i);
        // The order matters too: bodySent picks its payment mode by index, and index 2 has to be
        // "MTN Money".
        QCOMPARE(labels, (QStringList{"Wave", "Orange Money", "MTN Money", "Espèces", "Virement"}));
    }

    // Letters are turned away; what is kept is never merged into another
    // amount: a decimal part, a sign or a text that is no amount is refused
    // under the field and nothing is sent.
    void refusedAmountsAreSaidNotSent_data() {
        QTest::addColumn<QString>("montant");
        // What the field holds after typing. In each row it equals the typed text, so the refusal
        // comes at saving and the user still sees what was entered.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("erreur");
        const QString unreadable = "Montant illisible : des chiffres, groupés par des espaces";
        QTest::newRow("mixed") << "1a2 ,3-+4.5"
                               << "1a2 ,3-+4.5" << unreadable;
        QTest::newRow("cents") << "1234,5"
                               << "1234,5"
                               << "Pas de décimales : les montants sont en FCFA entiers";
        QTest::newRow("negative") << "-15000"
                                  << "-15000"
                                  << "Un montant ne peut pas être négatif";
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2.3" << unreadable;
        QTest::newRow("a point alone") << "."
                                       << "." << unreadable;
        // A transaction of 0 is none; an amount left empty is "Requis", as in the other forms.
        QTest::newRow("zero") << "0"
                              << "0"
                              << "Le montant doit être supérieur à 0";
        QTest::newRow("letters only") << "abc"
                                      << "abc" << unreadable;
        // A comma with no digit after it is not read as a decimal part, so this gets the
        // "illisible" message, unlike "1234,5".
        QTest::newRow("trailing comma") << "500,"
                                        << "500," << unreadable;
        // Three digits after a comma could mean 25 or 25 000. The sheet does not choose: it
        // refuses, and proposes the form with a narrow no-break space.
        QTest::newRow("english thousands") << "25,000"
                                           << "25,000"
                                           << "Montant ambigu : écrivez 25\u202F000";
    }
    void refusedAmountsAreSaidNotSent() {
        QFETCH(QString, montant);
        QFETCH(QString, shown);
        QFETCH(QString, erreur);
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        // The label is valid, so the amount is the only reason left for a refusal.
        type(sheet, "libelle", "Achat");
        type(sheet, "montant", montant);
        QCOMPARE(sheet->findChild<QLineEdit*>("montant")->text(), shown);
        save(sheet);
        // Refused as the save is handled: nothing was sent.
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        QVERIFY(f.sheetOpen());
        QCOMPARE(sheet->findChild<QLabel*>("montantErreur")->text(), erreur);
        QVERIFY(sheet->findChild<QLabel*>("montantErreur")->isVisibleTo(sheet));
        // A refused amount must not reach the offline queue either, or it would be sent later.
        QVERIFY(queue_case::stored().isEmpty());
    }

    void bodySent_data() {
        QTest::addColumn<bool>("expense");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QJsonObject>("body");
        // Noon on the fixture's clock at UTC+1 is 11:00 in UTC.
        const QString opened = "2025-03-15T11:00:00.000Z"; // the sheet's opening moment, in UTC
        QTest::newRow("expense, salary, notes trimmed")
            << true << "15000"
            << "  paye en main propre "
            << QJsonObject{{"libelle", "Salaire Awa"},      {"type", "SORTIE"},
                           {"categorie", "salaire"},        {"montant", 15000.0},
                           {"modePaiement", "mtn"},         {"datePaiement", opened},
                           {"notes", "paye en main propre"}};
        // Decimals that are all zero lose nothing, so "25 000,00" is accepted as 25000. With
        // nothing typed in the notes, the body has no "notes" key at all.
        QTest::newRow("zero cents, no notes")
            << false << "25 000,00"
            << ""
            << QJsonObject{{"libelle", "Salaire Awa"}, {"type", "ENTREE"},      {"categorie", "solde"},
                           {"montant", 25000.0},       {"modePaiement", "mtn"}, {"datePaiement", opened}};
        // Blanks typed in the notes are trimmed to an empty text, and the key is then sent with
        // "", unlike the row above where it is left out.
        QTest::newRow("notes of blanks") << false << "12 500"
                                         << "   " << QJsonObject{{"libelle", "Salaire Awa"},
                                                                 {"type", "ENTREE"},
                                                                 {"categorie", "solde"},
                                                                 {"montant", 12500.0},
                                                                 {"modePaiement", "mtn"},
                                                                 {"datePaiement", opened},
                                                                 {"notes", ""}};
    }
    void bodySent() {
        QFETCH(bool, expense);
        QFETCH(QString, montant);
        QFETCH(QString, notes);
        QFETCH(QJsonObject, body);
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        // The type is tapped before the category is picked, because a tap on a type resets the
        // category. Index 1 then means "salaire" for an expense and "solde" for an income.
        if (expense)
            QTest::mouseClick(sheet->findChild<QPushButton*>("type_SORTIE"), Qt::LeftButton);
        auto* categorie = sheet->findChild<DropDown*>("categorie");
        categorie->setCurrentIndex(1);
        emit categorie->activated(1);
        // Index 2 is "MTN Money", sent as "mtn". Here the index alone is enough, with no
        // `activated` signal.
        sheet->findChild<DropDown*>("mode")->setCurrentIndex(2);
        // The blanks around the label are dropped: the body and the list both hold "Salaire Awa".
        type(sheet, "libelle", "  Salaire Awa ");
        type(sheet, "montant", montant);
        type(sheet, "notes", notes);
        // Counted just before the save, since opening the screen has already asked for summaries
        // of its own.
        const int summaries = f.backend().count(kSummary);
        save(sheet);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        // The whole object is compared, so a missing key or one too many fails the row.
        QCOMPARE(f.backend().requestsTo(kLedger, "POST")[0].jsonObject(), body);
        QTRY_VERIFY(!f.sheetOpen());
        // The screen reads its month and year again: 1 + 12 summaries.
        QTRY_COMPARE(f.backend().count(kSummary), summaries + 13);
        QTRY_COMPARE(screen->listState(), QStringLiteral("list"));
        QCOMPARE(FinanceFixture::painted(screen->list(), "libelle"), QStringList{"Salaire Awa"});
    }

    void pickedDayIsLocalMidnightInUtc() {
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>("dateTexte")->text(), QStringLiteral("15 mars 2025"));
        QTest::mouseClick(sheet->findChild<QPushButton*>("date"), Qt::LeftButton);
        QTRY_VERIFY(f.nav()->currentOverlay() && f.nav()->currentOverlay()->objectName() == "datePicker");
        QWidget* picker = f.nav()->currentOverlay();
        auto* calendar = picker->findChild<QCalendarWidget*>("calendrier");
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        // The last day offered is the day after the clock's today, and the first is 1 January
        // 2020.
        QCOMPARE(calendar->maximumDate(), QDate(2025, 3, 16));
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 15));
        calendar->setSelectedDate(QDate(2025, 3, 5));
        FinanceFixture::grab(f.nav(), "finance_date_picker");
        QTest::mouseClick(picker->findChild<QPushButton*>("ok"), Qt::LeftButton);
        // Closing the picker must bring back the same sheet, with what it holds, and not a new
        // one.
        QTRY_VERIFY(f.nav()->currentOverlay() == sheet);
        QTRY_COMPARE(sheet->findChild<QLabel*>("dateTexte")->text(), QStringLiteral("05 mars 2025"));
        type(sheet, "libelle", "Acompte");
        type(sheet, "montant", "1000");
        save(sheet);
        QTRY_COMPARE(f.backend().count(kLedger, "POST"), 1);
        // The picked day is sent as its local midnight: 5 March 00:00 at UTC+1 is 4 March 23:00 in
        // UTC, so the date in the request is a day earlier than the one shown.
        QCOMPARE(f.backend().requestsTo(kLedger, "POST")[0].jsonObject().value("datePaiement").toString(),
                 QStringLiteral("2025-03-04T23:00:00.000Z"));
    }

    void queuedOfflineThenSent() {
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        f.grab(f.nav(), "finance_sheet_dark");
        // The network goes only once the sheet is open, because openSheet() waits for the month to
        // load first.
        f.env.connectivity->setOffline(true);
        type(sheet, "libelle", "Vente du soir");
        type(sheet, "montant", "25000");
        const int summaries = f.backend().count(kSummary);
        save(sheet);
        QTRY_VERIFY(!f.sheetOpen());
        QCOMPARE(FinanceFixture::snack(), kQueued);
        QVERIFY(SnackBar::current()->background() != AppColors::of().error);
        // Offline, the write goes straight to the queue: no POST is even tried.
        QCOMPARE(f.issuedCount(kLedger, "POST"), 0);
        const QList<PendingWrite> queued = queue_case::stored();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued[0].kind, QStringLiteral("finance"));
        QCOMPARE(queued[0].label, QStringLiteral("Transaction Vente du soir"));
        QCOMPARE(queued[0].path, kLedger);
        QCOMPARE(queued[0].body->value("montant"), QJsonValue(25000.0));
        // Refreshed also when queued.
        QTRY_VERIFY(f.backend().count(kSummary) > summaries);

        f.env.connectivity->setOffline(false);
        // One write was waiting, so the synchronisation must report 1.
        QCOMPARE(testenv::await(providers().read(pendingWritesProvider.notifier())->synchroniser()), 1);
        QCOMPARE(f.backend().requestsTo(kLedger, "POST").value(0).jsonObject().value("libelle"),
                 QJsonValue("Vente du soir"));
        // The list is read again by hand, so that it shows the entry the queue has just sent.
        screen->_refresh();
        QTRY_COMPARE(FinanceFixture::painted(screen->list(), "libelle"), QStringList{"Vente du soir"});
    }

    // An expense whose answer is lost is asked again at once under its key,
    // and waits in the queue with that key when the replay is lost too:
    // whatever is lost, restarted or renewed, one entry.
    void oneExpenseWhateverIsLost_data() { write_faults::queuedRows(); }
    void oneExpenseWhateverIsLost() {
        QFETCH(QString, fault);
        QFETCH(bool, replayLost);
        write_faults::begin(f.backend(), fault);
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        FinanceFixture::typeExpense(sheet);
        // Armed after the typing and just before the save, so the fault falls on the expense's own
        // POST.
        write_faults::arm(f.backend(), fault, kLedger);
        if (replayLost)
            write_faults::loseReplay(f.backend(), kLedger);
        save(sheet);
        QTRY_VERIFY(!f.sheetOpen());
        QCOMPARE(FinanceFixture::snack(), write_faults::queuedSaid(replayLost, kQueued));
        // The backend already holds the expense although its answer was lost. That is why the
        // second request needs the same key: with a new one, the backend would see another
        // expense.
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        // If the immediate replay gets its answer, nothing is left to queue; if that is lost too,
        // the write waits for the synchronisation.
        QCOMPARE(queue_case::stored().size(), replayLost ? 1 : 0);
        // Gets a way to open the screen again; the lambda also updates `screen`, so that it does
        // not keep pointing at the earlier one.
        write_faults::between(f, fault, [this] { screen = f.openScreen(); });
        (void)testenv::await(providers().read(pendingWritesProvider.notifier())->synchroniser());
        QVERIFY(queue_case::stored().isEmpty());
        QCOMPARE(f.backend().collection(kLedger).size(), 1);
        // All the requests for this expense must carry one key; a single entry in the ledger would
        // not prove that by itself.
        QVERIFY(write_faults::oneKey(f.backend(), kLedger));
    }

    void failuresKeepTheSheet_data() {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "1000" << true << "Erreur : ApiException(400): Erreur simulée";
    }
    void failuresKeepTheSheet() {
        QFETCH(QString, montant);
        QFETCH(bool, refused);
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        // Set once the sheet is open, so the simulated 400 meets the save and not the loading of
        // the screen.
        if (refused)
            f.backend().failNext(400, kLedger);
        type(sheet, "libelle", "Achat");
        type(sheet, "montant", montant);
        save(sheet);
        QTRY_VERIFY(!FinanceFixture::snack().isEmpty());
        QTEST(FinanceFixture::snack(), "message");
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        QVERIFY(f.sheetOpen());
        // The button has to come back after the failure, with the typed label kept, so that the
        // user can correct and save again.
        QTRY_VERIFY(sheet->findChild<QPushButton*>("enregistrer")->isEnabled());
        QCOMPARE(sheet->findChild<QLineEdit*>("libelle")->text(), QStringLiteral("Achat"));
        QCOMPARE(f.backend().count(kLedger, "POST"), refused ? 1 : 0);
        // A refusal is an answer, so the write is not queued, unlike one whose answer was lost:
        // sending it again would only be refused again.
        QVERIFY(queue_case::stored().isEmpty());
    }

    void lightThemeNarrow() {
        f.nav()->resize(800, 700);
        // f.start() has applied the dark theme, so the test changes both the colours and the style
        // sheet before the sheet is built.
        AppColors::setGlobalDark(false);
        AppTheme::apply(AppTheme::light());
        _AddTransactionSheet* sheet = openSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("type_SORTIE"), Qt::LeftButton);
        type(sheet, "libelle", "<b>Gras</b>");
        f.grab(f.nav(), "finance_sheet_light_800");
        QVERIFY(sheet->findChild<QPushButton*>("enregistrer")->isVisible());
    }
};

QTEST_MAIN(TstAddTransactionSheet)
#include "tst_add_transaction_sheet.moc"
