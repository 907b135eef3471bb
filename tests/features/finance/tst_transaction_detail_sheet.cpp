/*
 * Drives the finance transaction detail sheet from the outside: JSON goes into a fake backend, the
 * list screen loads it, and a click on its row opens the sheet over the screen. The tests then
 * read the sheet's labels and rows, or press its delete button and answer the confirmation. Sheet
 * and confirmation take turns as the navigator's current overlay, and the helpers tell them apart
 * by looking there. Requests counted on the backend show whether a deletion was sent and the list
 * read again. Expected times are written for the fixed time zone set at start-up.
 */
#include "core/errors.h"
#include "features/finance/screens/transaction_detail_sheet.h"
#include "finance_fixture.h"
#include "support/posted_events.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>

namespace {

// Runs during static initialisation, so the zone is set before QTEST_MAIN creates the
// QApplication. init() checks the result.
const bool kZone = testenv::useTimeZone("Africa/Lagos"); // UTC+1 all year

// Counts and faults registered on this path also match its items: a DELETE of
// /event/finance/transactions/42 is counted under it.
const QString kLedger = QStringLiteral("/event/finance/transactions");

} // namespace

class TstTransactionDetailSheet : public QObject {
    Q_OBJECT

    FinanceFixture f;
    // Set by openDetail. QTest runs the tests on one object, so before that call it is null or
    // still the pointer an earlier test left.
    FinanceScreen* screen = nullptr;

    // The screen listing `transaction`, its detail sheet open.
    _TransactionDetailSheet* openDetail(const QJsonObject& transaction) {
        // The backend serves exactly one transaction, so row 0 is the one asked for. Each step
        // that does not come about returns null, which callers must check before using the sheet.
        f.backend().setCollection(kLedger, QJsonArray{transaction});
        screen = f.openScreen();
        if (!f.loaded(screen) || screen->list()->count() != 1)
            return nullptr;
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                          screen->list()->rowRect(0).center());
        if (!testenv::waitFor(
                [this] { return qobject_cast<_TransactionDetailSheet*>(f.nav()->currentOverlay()); }))
            return nullptr;
        // The cast needs no check of its own: the wait above ended because qobject_cast found this
        // type.
        return static_cast<_TransactionDetailSheet*>(f.nav()->currentOverlay());
    }
    // Null while anything else is the current overlay, the sheet included, so it serves both as a
    // lookup and as a condition to wait on.
    QWidget* confirmation() const {
        QWidget* overlay = f.nav()->currentOverlay();
        return overlay && overlay->objectName() == "confirmationSuppression" ? overlay : nullptr;
    }
    // The dialog may come up after the click that asked for it, hence the wait. False means it
    // never showed and no button was pressed.
    bool answer(const char* button) {
        if (!testenv::waitFor([this] { return confirmation(); }))
            return false;
        QTest::mouseClick(confirmation()->findChild<QPushButton*>(button), Qt::LeftButton);
        return true;
    }
    // False while the confirmation is on top, so waiting for true also waits for the dialog to be
    // gone.
    bool sheetOpen() const { return qobject_cast<_TransactionDetailSheet*>(f.nav()->currentOverlay()); }

private slots:
    void init() {
        // A failure here makes QTest skip the test function, so the expected dates are not
        // compared under another zone.
        QVERIFY(kZone);
        f.start();
    }
    void cleanup() { f.stop(); }

    void fields_data() {
        QTest::addColumn<QJsonObject>("transaction");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QStringList>("rows");
        // 23:30 UTC on 4 March is 00:30 on 5 March at UTC+1, so this row catches a date taken from
        // the UTC day as well as a wrong hour. SORTIE gives the minus sign.
        QTest::newRow("known codes, notes")
            << QJsonObject{{"id", 7},
                           {"type", "SORTIE"},
                           {"libelle", "Loyer"},
                           {"categorie", "loyer"},
                           {"modePaiement", "orange_money"},
                           {"montant", 250000},
                           {"datePaiement", "2025-03-04T23:30:00.000Z"},
                           {"notes", "Mars\npayé"}}
            << "- 250 000 FCFA"
            << "Loyer"
            << QStringList{"Type: Sortie", "Catégorie: Loyer", "Mode: Orange Money",
                           "Date: 05 mars 2025 · 00:30", "Notes: Mars\npayé"};
        // Each fallback at once: a missing type counts as Entrée with a plus sign, unknown codes
        // appear as sent, createdAt stands in for datePaiement, and empty notes add no row. The id
        // is a string here and a number above.
        QTest::newRow("unknown codes, no type, creation date, empty notes")
            << QJsonObject{{"id", "a"},
                           {"categorie", "cadeau"},
                           {"modePaiement", "bitcoin"},
                           {"montant", 1000},
                           {"createdAt", "2025-03-10T08:00:00Z"},
                           {"notes", ""}}
            << "+ 1 000 FCFA"
            << "—"
            << QStringList{"Type: Entrée", "Catégorie: cadeau", "Mode: bitcoin",
                           "Date: 10 mars 2025 · 09:00"};
    }
    void fields() {
        QFETCH(QJsonObject, transaction);
        _TransactionDetailSheet* sheet = openDetail(transaction);
        QVERIFY(sheet);
        QString amount = sheet->findChild<QLabel*>("montant")->text();
        // The amount may be grouped with narrow or ordinary no-break spaces. Both become plain
        // spaces so that the expected text can be typed normally.
        amount.replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
        QTEST(amount, "amount");
        QTEST(sheet->findChild<QLabel*>("libelle")->text(), "libelle");
        QTEST(sheet->rows(), "rows");
        f.grab(f.nav(), QString("finance_detail_dark_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    void missingFieldsAndDates_data() {
        QTest::addColumn<QJsonObject>("transaction");
        QTest::addColumn<QString>("date");
        QTest::newRow("no date") << QJsonObject{{"id", 1}} << "—";
        QTest::newRow("unreadable date shown as sent")
            << QJsonObject{{"id", 1}, {"datePaiement", "hier"}} << "hier";
    }
    void missingFieldsAndDates() {
        QFETCH(QJsonObject, transaction);
        QFETCH(QString, date);
        const FinanceTransaction t = FinanceTransaction::fromJson(transaction);
        QCOMPARE(_TransactionDetailSheet::dateText(t), date);
        // Built straight from the parsed transaction, with no screen or backend. Without notes the
        // list stops at four rows.
        _TransactionDetailSheet sheet(t, {});
        QCOMPARE(sheet.rows(), (QStringList{"Type: Entrée", "Catégorie: —", "Mode: —", "Date: " + date}));
    }

    void deletion() {
        _TransactionDetailSheet* sheet = openDetail({{"id", 42},
                                                     {"type", "ENTREE"},
                                                     {"libelle", "Acompte"},
                                                     {"montant", 1000},
                                                     {"datePaiement", "2025-03-02T10:00:00Z"}});
        QVERIFY(sheet);
        // Taken once the sheet is open, so the screen's first load is already counted and reads +
        // 1 stands for the reload after the deletion.
        const int reads = f.backend().count(kLedger, "GET");
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        f.grab(f.nav(), "finance_delete_confirm");
        QVERIFY(answer("confirmer"));
        // This wait must come before the [0] below, which needs a recorded request.
        QTRY_COMPARE(f.backend().count(kLedger, "DELETE"), 1);
        QCOMPARE(f.backend().requestsTo(kLedger, "DELETE")[0].apiPath,
                 QStringLiteral("/event/finance/transactions/42"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_COMPARE(f.backend().count(kLedger, "GET"), reads + 1);
        QTRY_COMPARE(screen->listState(), QStringLiteral("empty"));
    }

    void cancelledSendsNothing() {
        _TransactionDetailSheet* sheet =
            openDetail({{"id", 42}, {"libelle", "Acompte"}, {"datePaiement", "2025-03-02T10:00:00Z"}});
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QVERIFY(answer("annuler"));
        QTRY_VERIFY(sheetOpen());
        // A click beside the dialog counts as no too.
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QTRY_VERIFY(confirmation());
        // The key is sent to the dialog itself, so this case does not depend on the focus;
        // escapeClosesTheSheet covers that.
        QTest::keyClick(confirmation(), Qt::Key_Escape);
        QTRY_VERIFY(sheetOpen());
        // A count of zero proves something only after the answer has been processed, as a deletion
        // it started would be issued then.
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount(kLedger, "DELETE"), 0);
        QVERIFY(sheet->findChild<QPushButton*>("supprimer")->isEnabled());
    }

    void failureKeepsTheSheet_data() {
        QTest::addColumn<bool>("offline"); // else the backend refuses
        QTest::newRow("refused") << false;
        QTest::newRow("no network") << true;
    }
    void failureKeepsTheSheet() {
        QFETCH(bool, offline);
        _TransactionDetailSheet* sheet =
            openDetail({{"id", 42}, {"libelle", "Acompte"}, {"datePaiement", "2025-03-02T10:00:00Z"}});
        QVERIFY(sheet);
        // The fault is set after openDetail, whose own read of the same path would otherwise use
        // it up before the deletion.
        if (offline)
            f.backend().dropNext(kLedger);
        else
            f.backend().failNext(403, kLedger);
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QVERIFY(answer("confirmer"));
        QTRY_VERIFY(!FinanceFixture::snack().isEmpty());
        // Cut off once sent, the deletion may have been carried out: never said failed.
        QCOMPARE(FinanceFixture::snack(),
                 offline ? kUncertainWrite : QStringLiteral("Erreur : ApiException(403): Erreur simulée"));
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        QVERIFY(sheetOpen());
        // The button may come back a little after the message shows, so this is waited for.
        // Enabled again, it lets the user retry.
        QTRY_VERIFY(sheet->findChild<QPushButton*>("supprimer")->isEnabled());
        QCOMPARE(screen->list()->count(), 1);
    }

    void listRefreshedWhenTheSheetClosedFirst() {
        _TransactionDetailSheet* sheet =
            openDetail({{"id", 42}, {"libelle", "Acompte"}, {"datePaiement", "2025-03-02T10:00:00Z"}});
        QVERIFY(sheet);
        // Only the item's path is delayed, which leaves time to close the sheet while its deletion
        // is still running.
        f.backend().delayNext(400, kLedger + "/42");
        QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
        QVERIFY(answer("confirmer"));
        // Escape must come after the deletion has started, or the test would merely close an idle
        // sheet.
        QTRY_VERIFY(sheet->isDeleting());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_COMPARE(f.backend().count(kLedger, "DELETE"), 1);
        // The reload has to happen although the sheet that asked for the deletion is already
        // closed.
        QTRY_COMPARE(screen->listState(), QStringLiteral("empty"));
        QCOMPARE(f.nav()->currentPage(), screen);
    }

    // Opened from its row, the sheet closes with Escape as the other sheets do,
    // also once its deletion's question was answered no: the key goes where
    // the window sends it, to the widget with the focus.
    void escapeClosesTheSheet_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("opened") << "";
        QTest::newRow("deletion cancelled") << "annuler";
        QTest::newRow("deletion question closed by Escape") << "escape";
    }
    void escapeClosesTheSheet() {
        QFETCH(QString, before);
        // Qt reports a focus widget only for an active window, so the window must be shown before
        // the focus is asked for.
        QVERIFY(f.show());
        _TransactionDetailSheet* sheet =
            openDetail({{"id", 42}, {"libelle", "Acompte"}, {"datePaiement", "2025-03-02T10:00:00Z"}});
        QVERIFY(sheet);
        if (!before.isEmpty()) {
            QTest::mouseClick(sheet->findChild<QPushButton*>("supprimer"), Qt::LeftButton);
            if (before == "escape") {
                QTRY_VERIFY(confirmation());
                // Sent to the focused widget rather than the dialog, so the dialog must have taken
                // the focus to receive it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                QVERIFY(answer("annuler"));
            }
            QTRY_VERIFY(sheetOpen());
            testenv::runPosted(); // the answer is handled
        }
        QWidget* focus = QApplication::focusWidget();
        // After the dialog closes, the focus must be back on the sheet or a widget inside it.
        // Otherwise the failure prints the class that holds it.
        QVERIFY2(focus && (focus == sheet || sheet->isAncestorOf(focus)),
                 focus ? focus->metaObject()->className() : "no focus");
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Escape closes the sheet alone; the page under it stays.
        QCOMPARE(f.nav()->currentPage(), screen);
        QCOMPARE(f.issuedCount(kLedger, "DELETE"), 0);
    }

    void lightThemeNarrow() {
        // Size and theme are set before openDetail builds the screen and the sheet, so both are
        // created with them.
        f.nav()->resize(800, 700);
        AppColors::setGlobalDark(false);
        AppTheme::apply(AppTheme::light());
        _TransactionDetailSheet* sheet =
            openDetail({{"id", 1},
                        {"type", "SORTIE"},
                        {"libelle", "<img src=/etc/x.png><b>X</b>"},
                        {"categorie", "materiel"},
                        {"modePaiement", "especes"},
                        {"montant", 1234567},
                        {"datePaiement", "2025-03-02T10:00:00Z"},
                        {"notes", "Une note assez longue pour passer à la ligne à côté de son libellé, "
                                  "sans pousser la colonne des libellés."}});
        QVERIFY(sheet);
        f.grab(f.nav(), "finance_detail_light_800");
        // QLabel::text() returns the string as it was set, so a sheet that escaped or stripped the
        // tags would differ here.
        QCOMPARE(sheet->findChild<QLabel*>("libelle")->text(),
                 QStringLiteral("<img src=/etc/x.png><b>X</b>"));
    }
};

QTEST_MAIN(TstTransactionDetailSheet)
#include "tst_transaction_detail_sheet.moc"
