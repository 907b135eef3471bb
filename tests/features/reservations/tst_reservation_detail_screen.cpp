/*
 * Drives the reservation detail screen against a fixture holding a fake backend, a navigator and
 * recording platform services, then reads back widgets, requests and saved or printed documents. A
 * test starts the fixture with a record, opens the screen, waits for it to load, and then acts on
 * it by clicks, taps or keys. Faults and delays are set before the action that should meet them,
 * because they act on requests still to come. Polling QTRY checks wait for work that ends later,
 * while plain checks pin what must already hold when an action returns.
 */
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "detail_fixture.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservations_routes.h"
#include "features/reservations/screens/status_pill.h"
#include "support/pdf_probe.h"
#include "support/posted_events.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"

#include <QFile>
#include <QTimer>
#include <qcorotimer.h>

namespace {
// Documents the slow generator below has finished making.
int slowDocumentsMade = 0;
} // namespace

// One fixture member serves the test functions in turn: each starts it itself, often with a record
// of its own, and cleanup stops it again.
class TstReservationDetailScreen : public QObject {
    Q_OBJECT

    DetailFixture f;

    // Expected amounts go through the app's formatter, so the rows below fix which amount is shown
    // and leave grouping and spacing to the formatter.
    static QString money(double amount) { return moneyFormatter("FCFA").format(amount); }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no row meets a fixture left running.
    void cleanup() { f.stop(); }

    // Until the record arrives the bar shows the title passed to openDetail; afterwards the
    // record's own reference replaces it. The two differ here, so the check can tell them apart.
    void loadsThenShowsHeaderAndTabs() {
        f.start();
        // Set before the screen opens, since opening sends the request. The 200 ms hold the answer
        // back while the loading state is checked.
        f.backend().delayNext(200, "/event/reservations/r1");
        ReservationDetailScreen* screen = f.openDetail("r1", "KRV-titre");
        QCOMPARE(screen->stateName(), QStringLiteral("loading"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("KRV-titre"));
        LOADED(screen);
        QCOMPARE(screen->appBar()->title(), QStringLiteral("KRV-2025-0042"));
        QCOMPARE(screen->pill()->text(), QStringLiteral("Option"));
        QCOMPARE(screen->pill()->colour(), AppColors::of().warning);
        QCOMPARE(screen->findChild<QLabel*>("client")->text(), QStringLiteral("Awa Koné"));
        QCOMPARE(screen->findChild<QLabel*>("espace")->text(), QStringLiteral("Salle Akwaba"));
        // The titles are gathered into one list so that a single comparison fixes their number,
        // order and spelling.
        QTabBar* tabs = screen->view()->tabBar();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, QStringList({"Infos", "Paiements", "Badges QR", "Personnel", "Prestataires",
                                      "Billetterie", "Rentabilité"}));
        QCOMPARE(tabs->currentIndex(), 0);
        f.grab(screen, "detail-infos");
        // The resize follows the first grab, so both grabs hold the same loaded screen and differ
        // only in size.
        f.nav()->resize(420, 760);
        f.grab(screen, "detail-infos-narrow");
    }

    void failedLoadShowsTheReferenceAndRetries_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused") << false;
        QTest::newRow("offline") << true;
    }
    // With no record to read from, the screen keeps the title it was opened with. Both kinds of
    // failure must lead to the same error state, with a message and a retry button.
    void failedLoadShowsTheReferenceAndRetries() {
        QFETCH(bool, offline);
        f.start();
        if (offline)
            f.backend().dropNext("/event/reservations/r1", -1);
        else
            f.backend().failNext(500, "/event/reservations/r1", -1);
        ReservationDetailScreen* screen = f.openDetail("r1", "KRV-titre");
        QTRY_COMPARE(screen->stateName(), QStringLiteral("error"));
        QCOMPARE(screen->appBar()->title(), QStringLiteral("KRV-titre"));
        ErrorView* error = screen->states()->errorView();
        QVERIFY(!error->message().isEmpty());
        QCOMPARE(error->retryButton()->text(), QStringLiteral("Réessayer"));
        f.grab(screen, offline ? "detail-offline" : "detail-error");

        // The fault must be lifted before the click: the retry sends the same request again and
        // would otherwise meet the same failure.
        f.backend().clearFaults();
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        LOADED(screen);
        QCOMPARE(screen->appBar()->title(), QStringLiteral("KRV-2025-0042"));
    }

    // The row string serves twice in infosRows: as the key for the fixture's row lookup and as the
    // object name of the value label. Renaming a section or a row on the screen therefore breaks
    // both lookups.
    void infosRows_data() {
        QTest::addColumn<QJsonObject>("changes"); // keys replaced in the full record (null removes)
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected"); // "<absent>" for no row
        const QString absent = "<absent>";
        QTest::newRow("type label") << QJsonObject{} << "Événement.Type"
                                    << "Mariage";
        QTest::newRow("unknown type shows its code")
            << QJsonObject{{"typeEvenement", "gala"}} << "Événement.Type"
            << "gala";
        QTest::newRow("no type") << QJsonObject{{"typeEvenement", QJsonValue::Null}} << "Événement.Type"
                                 << "—";
        QTest::newRow("guests") << QJsonObject{} << "Événement.Invités"
                                << "250 personnes";
        // A missing guest count reads as 0, unlike a missing type, which reads as a dash.
        QTest::newRow("no guests") << QJsonObject{{"nbInvites", QJsonValue::Null}} << "Événement.Invités"
                                   << "0 personnes";
        QTest::newRow("no end") << QJsonObject{{"dateFin", QJsonValue::Null}} << "Événement.Fin" << absent;
        // An empty note and a missing note differ: the empty string keeps the row with nothing in
        // it, while the missing key drops the row.
        QTest::newRow("empty notes") << QJsonObject{{"notes", ""}} << "Événement.Notes"
                                     << "";
        QTest::newRow("no notes") << QJsonObject{{"notes", QJsonValue::Null}} << "Événement.Notes" << absent;
        // The new client object replaces the whole old one and is not merged into it, so leaving
        // out the email here removes it from the record.
        QTest::newRow("no email") << QJsonObject{{"client", QJsonObject{{"nom", "Awa"}}}} << "Client.Email"
                                  << absent;
        // Without a client the phone row stays and shows a dash, whereas the row for a missing
        // email disappears.
        QTest::newRow("no client phone") << QJsonObject{{"client", QJsonValue::Null}} << "Client.Téléphone"
                                         << "—";
        QTest::newRow("no commune") << QJsonObject{{"espace", QJsonObject{{"nom", "X"}}}} << "Espace.Commune"
                                    << "—";
        QTest::newRow("total") << QJsonObject{} << "Finances.Total" << money(500000);
        // The full record has a total of 500000, so 350000 remaining means a deposit of 150000.
        QTest::newRow("remaining") << QJsonObject{} << "Finances.Reste à payer" << money(350000);
        // 500000 - 600000 would give -100000; the remaining amount stops at 0 and the excess has a
        // row of its own.
        QTest::newRow("deposit above total: nothing left to pay")
            << QJsonObject{{"acompteVerse", 600000}} << "Finances.Reste à payer" << money(0);
        // 510000 - 500000 = 10000 is owed back. That row exists only when the deposit exceeds the
        // total, as the next row checks.
        QTest::newRow("deposit above total: the amount owed back")
            << QJsonObject{{"acompteVerse", 510000}} << "Finances.Trop-perçu" << money(10000);
        QTest::newRow("deposit within the total: nothing owed back")
            << QJsonObject{} << "Finances.Trop-perçu" << absent;
        QTest::newRow("security deposit") << QJsonObject{} << "Finances.Caution versée" << money(100000);
        QTest::newRow("no security deposit")
            << QJsonObject{{"cautionVersee", 0}} << "Finances.Caution versée" << absent;
        // A QLabel left to detect its format would treat this name as rich text and show a bold X.
        // The row expects the characters exactly as they stand in the record.
        QTest::newRow("hostile name as typed")
            << QJsonObject{{"client", QJsonObject{{"nom", "<img src=/etc/x.png><b>X</b>"}}}} << "Client.Nom"
            << "<img src=/etc/x.png><b>X</b>";
    }
    // Builds the record from the full one plus the row's changes, opens the screen on it and
    // compares one row of the first tab.
    void infosRows() {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, row);
        QFETCH(QString, expected);
        QJsonObject record = DetailFixture::full();
        // A null in the changes means "remove this key", so these rows test a record without the
        // key, not one that holds null.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            if (it.value().isNull())
                record.remove(it.key());
            else
                record.insert(it.key(), it.value());
        f.start(record);
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        // A row that is not there becomes the marker text, so present and absent rows share one
        // comparison and a row that should be missing is reported with its text.
        const std::optional<QString> shown = f.row(screen, row);
        QCOMPARE(shown.value_or("<absent>"), expected);
        if (shown) {
            auto* label = screen->findChild<QLabel*>(row);
            QVERIFY(label);
            // Checked for each row that is shown, not only the one with markup, because record
            // text can reach any of these labels.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // The header shows the client's name in a second label, which needs the same plain format
        // as the row.
        if (QTest::currentDataTag() == QByteArray("hostile name as typed")) {
            QCOMPARE(screen->findChild<QLabel*>("client")->textFormat(), Qt::PlainText);
            f.grab(screen, "detail-hostile");
        }
    }

    // The buttons are the four known statuses, in a fixed order, minus the current one. A null
    // status counts as Option, so Option is left out. An unknown code matches none of them, so all
    // four are offered and the pill shows the code itself.
    void statusButtonsOfferTheOtherStatuses_data() {
        QTest::addColumn<QJsonValue>("statut");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("none") << QJsonValue() << "Option" << QStringList{"Confirmé", "Terminé", "Annulé"};
        QTest::newRow("CONFIRME") << QJsonValue("CONFIRME") << "Confirmé"
                                  << QStringList{"Option", "Terminé", "Annulé"};
        QTest::newRow("unknown") << QJsonValue("LITIGE") << "LITIGE"
                                 << QStringList{"Option", "Confirmé", "Terminé", "Annulé"};
    }
    void statusButtonsOfferTheOtherStatuses() {
        QFETCH(QJsonValue, statut);
        QFETCH(QString, pill);
        QFETCH(QStringList, buttons);
        QJsonObject record = DetailFixture::full();
        if (statut.isUndefined())
            record.remove("statut");
        else
            record["statut"] = statut;
        f.start(record);
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        QCOMPARE(screen->pill()->text(), pill);
        QCOMPARE(f.statusButtons(screen), buttons);
        // An unknown status has no colour of its own and takes the muted text colour.
        if (statut == QJsonValue("LITIGE"))
            QCOMPARE(screen->pill()->colour(), AppColors::of().textMuted);
    }

    // Follows one change from click to reload: the buttons lock, a single PATCH goes out, the
    // record is read again, and the pill and buttons follow the new status.
    void statusButtonSendsItsPatchAndReloads() {
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        // Forgets the GET sent by opening the screen, so the counts and first() below concern only
        // the status change.
        f.backend().clearRequests();
        // Keeps the PATCH unanswered while the locked buttons and the second tap are checked.
        f.backend().delayNext(200, "/statut");
        QPushButton* confirm = screen->findChild<QPushButton*>("statut_CONFIRME");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(screen->view()->infos()->statusBusy());
        for (QPushButton* button : screen->view()->infos()->statusButtons())
            QVERIFY(!button->isEnabled());
        // A second tap while it runs does nothing.
        QTest::mouseClick(screen->findChild<QPushButton*>("statut_ANNULE"), Qt::LeftButton);
        // The new label marks the end of the change, so the counts below are read only after it. A
        // single PATCH in total shows that the tap on the other status sent nothing.
        QTRY_COMPARE(screen->pill()->text(), QStringLiteral("Confirmé"));
        QCOMPARE(f.backend().count("/event/reservations/r1/statut", "PATCH"), 1);
        const FakeRequest& patch = f.backend().requests().first();
        QCOMPARE(patch.jsonObject(), QJsonObject({{"statut", "CONFIRME"}}));
        // The requests were cleared after loading, so this one GET is the reload that follows the
        // PATCH.
        QCOMPARE(f.backend().count("/event/reservations/r1", "GET"), 1);
        QCOMPARE(f.statusButtons(screen), QStringList({"Option", "Terminé", "Annulé"}));
        QVERIFY(!screen->view()->infos()->statusBusy());
        QCOMPARE(screen->view()->tabBar()->currentIndex(), 0);
    }

    void failedStatusChangeSaysSoAndKeepsTheStatus_data() {
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused") << false;
        QTest::newRow("offline") << true;
    }
    // Either way the pill must keep the old status and the buttons must work again. Only the
    // message differs: a refusal is certain, while a dropped connection leaves the outcome
    // unknown.
    void failedStatusChangeSaysSoAndKeepsTheStatus() {
        QFETCH(bool, offline);
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        if (offline)
            f.backend().dropNext("/statut");
        else
            f.backend().failNext(409, "/statut");
        QTest::mouseClick(screen->findChild<QPushButton*>("statut_TERMINE"), Qt::LeftButton);
        // The end of the busy state is the signal that the answer, or its loss, has been handled;
        // the message is checked only after it.
        QTRY_VERIFY(!screen->view()->infos()->statusBusy());
        QVERIFY(SnackBar::current());
        // A change whose answer was lost may have landed: said so, never as a failure.
        if (offline) {
            QCOMPARE(SnackBar::current()->text(),
                     QStringLiteral("Enregistrement incertain : vérifiez avant de recommencer"));
        } else {
            // Only the prefix is fixed, which leaves the rest of the message free to change.
            QVERIFY(SnackBar::current()->text().startsWith("Erreur : "));
            QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        }
        QCOMPARE(screen->pill()->text(), QStringLiteral("Option"));
        for (QPushButton* button : screen->view()->infos()->statusButtons())
            QVERIFY(button->isEnabled());
    }

    // F5 reads the record again without going back to the loading state, so the user keeps the
    // page and the chosen tab.
    void reloadKeepsTheRecordOnScreenAndTheTab() {
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        screen->view()->tabBar()->setCurrentIndex(1);
        // With the answer held for 300 ms, the state check right after the key press falls while
        // the reload is still running.
        f.backend().delayNext(300, "/event/reservations/r1");
        QTest::keyClick(screen, Qt::Key_F5);
        QCOMPARE(screen->stateName(), QStringLiteral("loaded"));
        // The first GET came from opening the screen, the second from F5.
        QTRY_COMPARE(f.backend().count("/event/reservations/r1", "GET"), 2);
        QCOMPARE(screen->view()->tabBar()->currentIndex(), 1);
    }

    // The file name is the kind of document plus the lower-cased reference: KRV-2025-0042 gives
    // contrat_krv-2025-0042.pdf.
    void documentTilesOpenTheirExportSheet_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("printed"); // a text of the document
        QTest::newRow("contract") << "contrat"
                                  << "Contrat de location"
                                  << "contrat_krv-2025-0042.pdf"
                                  << "Awa Koné";
        QTest::newRow("invoice") << "facture"
                                 << "Facture"
                                 << "facture_krv-2025-0042.pdf"
                                 << "KRV-2025-0042";
    }
    // Goes through the three ways out of the export sheet in turn. The tile is tapped anew for
    // each, and the action waits until that sheet's own document is ready.
    void documentTilesOpenTheirExportSheet() {
        QFETCH(QString, tile);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(QString, printed);
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        f.tap(screen->findChild<ActionTile*>(tile));
        // The sheet may open later than the tap: the contract first asks the backend for the
        // owner's name.
        QTRY_VERIFY(f.sheet());
        _ResaExportSheet* sheet = f.sheet();
        QCOMPARE(sheet->title(), title);
        QCOMPARE(sheet->findChild<QLabel*>("fichier")->text(), fileName);
        QTRY_COMPARE(sheet->document()->state(), DocumentExport::State::Ready);
        if (tile == "contrat")
            f.grab(f.nav(), "export-sheet");

        // Save: the save dialog is offered the file name; the sheet closes first.
        f.tap(sheet->findChild<ActionTile*>("partager"));
        QVERIFY(!f.sheet());
        QCOMPARE(f.env.saveDialog->offered, QStringList{fileName});
        // The file is read back from disk and its text searched, so the check covers the saved
        // bytes and not just the name offered.
        QFile saved(f.env.saveDialog->folder.filePath(fileName));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(PdfProbe(saved.readAll()).text().contains(printed));

        // Print: the same drawing reaches the printer.
        f.tap(screen->findChild<ActionTile*>(tile));
        // The sheet is tested first on every poll; while it has not opened yet, the second half
        // would go through a null pointer.
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        f.tap(f.sheet()->findChild<ActionTile*>("imprimer"));
        QCOMPARE(f.env.printer->jobs.size(), 1);
        // The print job has the same name for both documents, not the title of the sheet.
        QCOMPARE(f.env.printer->jobs[0].name, QStringLiteral("Document"));
        QVERIFY(PdfProbe(f.env.printer->jobs[0].pdf).text().contains(printed));

        // WhatsApp: the document's key facts.
        f.tap(screen->findChild<ActionTile*>(tile));
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        f.tap(f.sheet()->findChild<ActionTile*>("whatsapp"));
        // The title is lower-cased inside the sentence: "Facture" gives "votre facture Tavik
        // Event."
        QVERIFY(f.lastWhatsAppText().contains("votre " + title.toLower() + " Tavik Event."));
        QVERIFY(f.lastWhatsAppText().contains("Solde restant : " + money(350000)));
    }

    // Both services are made to fail from the start, yet the document is still built. The failure
    // shows only when an action uses the service, and it is told in a snack bar.
    void exportFailuresAreSaid() {
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        f.env.printer->failure = "Imprimante injoignable";
        f.env.urls->unavailable = true;
        f.tap(screen->findChild<ActionTile*>("facture"));
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        f.tap(f.sheet()->findChild<ActionTile*>("imprimer"));
        QVERIFY(SnackBar::current());
        QVERIFY(SnackBar::current()->text().startsWith("Erreur impression : "));
        f.tap(screen->findChild<ActionTile*>("facture"));
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        f.tap(f.sheet()->findChild<ActionTile*>("whatsapp"));
        // Compared right after the tap, so the new message must already have replaced the printing
        // error.
        QCOMPARE(SnackBar::current()->text(), QStringLiteral("WhatsApp non disponible sur cet appareil"));
    }

    // Both values have the wrong JSON type. The screen still loads with them; only building the
    // document fails, and the sheet reports it.
    void failedGenerationShowsOnlyTheError_data() {
        QTest::addColumn<QJsonObject>("changes");
        QTest::newRow("client that is not an object") << QJsonObject{{"client", "Awa"}};
        QTest::newRow("total that is not a number") << QJsonObject{{"montantTotal", QJsonArray{1}}};
    }
    void failedGenerationShowsOnlyTheError() {
        QFETCH(QJsonObject, changes);
        QJsonObject record = DetailFixture::full();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            record.insert(it.key(), it.value());
        f.start(record);
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        f.tap(screen->findChild<ActionTile*>("facture"));
        QTRY_VERIFY(f.sheet());
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Failed);
        QVERIFY(f.sheet()->findChild<QWidget*>("echec")->isVisible());
        QVERIFY(f.sheet()->findChild<QLabel*>("erreur")->text().startsWith("Erreur : "));
        // The save, print and WhatsApp tiles stay hidden because there is no document for them to
        // act on.
        QVERIFY(!f.sheet()->findChild<QWidget*>("actions")->isVisible());
    }

    // A document still being made when its sheet closes is dropped quietly.
    void closingTheSheetDuringGenerationDropsTheDocument() {
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        // Opens the sheet directly instead of through a tile, so the test can supply a slow maker
        // of its own.
        ReservationPdfGenerator::showExportSheet(
            screen,
            []() -> QCoro::Task<Document> {
                // The lambda captures nothing and counts in a variable at namespace scope, so this
                // coroutine can finish after the sheet and the closure are gone.
                QTimer timer;
                timer.start(200);
                co_await timer;
                ++slowDocumentsMade;
                co_return ReservationPdfGenerator::facture(DetailFixture::full());
            },
            "Facture", "facture_x.pdf", DetailFixture::full());
        // Only the difference from this value is used, so documents made earlier do not matter.
        const int made = slowDocumentsMade;
        QTRY_VERIFY(f.sheet());
        QVERIFY(f.sheet()->findChild<QWidget*>("generation")->isVisible());
        f.nav()->pop();
        QVERIFY(!f.sheet());
        // The document is made after the sheet closed, and what follows it has run.
        QTRY_COMPARE(slowDocumentsMade, made + 1);
        // The counter rises just before the document is built, within the same resumption. Running
        // the posted events then lets a late reaction show itself before the two checks below.
        testenv::runPosted();
        QVERIFY(!SnackBar::current());
        // Only the sheet was popped; the late result must not close the screen as well.
        QCOMPARE(f.nav()->currentPage(), screen);
    }

    // A reference from the backend cannot lead the saved file out of its folder.
    void hostileReferenceStaysInsideTheFolder() {
        QJsonObject record = DetailFixture::full();
        record["reference"] = "../../x";
        f.start(record);
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        f.tap(screen->findChild<ActionTile*>("facture"));
        QTRY_VERIFY(f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready);
        f.tap(f.sheet()->findChild<ActionTile*>("partager"));
        QCOMPARE(f.env.saveDialog->offered.size(), 1);
        const QString offered = f.env.saveDialog->offered.first();
        // The cleaned name itself is not fixed here, only what it must not be. The folder listing
        // then shows that exactly this one file was written there.
        QVERIFY(!offered.contains('/'));
        QVERIFY(offered != "." && offered != "..");
        QDir folder(f.env.saveDialog->folder.path());
        QCOMPARE(folder.entryList(QDir::Files), QStringList{offered});
    }

    void contractUsesTheOwnerNameOrTheDefault_data() {
        QTest::addColumn<bool>("meFails");
        QTest::addColumn<QString>("owner");
        QTest::newRow("signed-in user") << false << "Awa Koné";
        QTest::newRow("me unreachable") << true << "Propriétaire";
    }
    // The contract prints the owner's name, which is read from the backend after the tap. If that
    // read fails, the contract is still made, with a default word in place of the name.
    void contractUsesTheOwnerNameOrTheDefault() {
        QFETCH(bool, meFails);
        QFETCH(QString, owner);
        f.start();
        f.accounts().meAnswer["nom"] = "Awa Koné";
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        if (meFails)
            f.backend().dropNext("/auth/me");
        // The delay keeps the name request open, so the busy tile and the second tap can be
        // checked before the sheet appears.
        f.backend().delayNext(200, "/auth/me");
        auto* tile = screen->findChild<ActionTile*>("contrat");
        f.tap(tile);
        QVERIFY(tile->isBusy());
        f.tap(tile); // a second tap while the name is read does nothing
        QTRY_VERIFY(f.sheet());
        QVERIFY(!tile->isBusy());
        // Two taps but one request: the busy tile ignored the second.
        QCOMPARE(f.backend().count("/auth/me", "GET"), 1);
        QTRY_COMPARE(f.sheet()->document()->state(), DocumentExport::State::Ready);
        QVERIFY(PdfProbe(f.sheet()->document()->bytes()).text().contains(owner));
    }

    void staffInvitationGoesToWhatsApp() {
        f.start();
        ReservationDetailScreen* screen = f.openDetail();
        LOADED(screen);
        f.tap(screen->findChild<ActionTile*>("inviterPersonnel"));
        const QString first = f.lastWhatsAppText();
        // The login comes from the reference KRV-2025-0042, lower-cased and without its hyphens,
        // after the staff_ prefix.
        QVERIFY(first.contains("Login : staff_krv20250042"));
        // The venue name stands between direction isolates, so the plain name next to the label
        // would not match.
        QVERIFY(first.contains("*Lieu :* " + isolated("Salle Akwaba")));
        f.tap(screen->findChild<ActionTile*>("inviterPersonnel"));
        QCOMPARE(f.env.urls->opened.size(), 2);
        QCOMPARE(f.env.urls->opened.last().host(), f.env.urls->opened.first().host());

        // Switched off only after two successful sends, so the snack bar checked below belongs to
        // this third tap.
        f.env.urls->unavailable = true;
        f.tap(screen->findChild<ActionTile*>("inviterPersonnel"));
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), QStringLiteral("WhatsApp non disponible sur cet appareil"));
    }

    // Opens the screen as the list does, by route name and parameters. The routes are installed
    // first, and the id parameter must reach the screen.
    void listTapOpensTheDetailByRoute() {
        f.start();
        reservations_routes::install();
        QVERIFY(routes::open(route::reservationDetail, {{"id", "r1"}, {"reference", "KRV"}}));
        auto* screen = qobject_cast<ReservationDetailScreen*>(f.nav()->currentPage());
        QVERIFY(screen);
        LOADED(screen);
        QCOMPARE(screen->id(), QStringLiteral("r1"));
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TstReservationDetailScreen)
#include "tst_reservation_detail_screen.moc"
