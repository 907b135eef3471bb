/*
 * Drives a restaurant's table list, its QR sheets, the generated PDFs and the file naming against
 * a fake HTTP backend. init() starts a fresh fixture and installs the table routes before each
 * test or data row, and cleanup() stops it. Screen tests first put rows in the backend, then open
 * the screen, wait for the grid to fill and act by mouse on painted cards or real buttons. They
 * then compare what is painted with the requests the backend received. The poster, logo and file
 * name tests call the generating functions directly. Order matters throughout: backend data,
 * faults and branding are set before the action that reads them.
 */
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/services/network_image.h"
#include "features/commande_table/tables/menu_qr_poster.h"
#include "features/commande_table/tables/menu_tables_screen.h"
#include "features/commande_table/tables/tables_qr_pdf.h"
#include "platform/clipboard.h"
#include "platform/print_service.h"
#include "platform/scanner/frame_decoder.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/fake_account.h"
#include "support/fake_menu_tables.h"
#include "support/file_name_fingerprint.h"
#include "support/pdf_probe.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

const QString kTables = fake_menu_tables::kTables;

} // namespace

// The tables screen, its sheets and the two documents it makes, through the
// widgets against the fake backend; documents read back with poppler and ZXing.
class TstMenuTablesScreen : public QObject {
    Q_OBJECT
    testenv::AppFixture f;

    // QVERIFY expands to a bare return, which would not compile in a function that returns a
    // pointer, so it sits in a lambda called on the spot. A failed show is recorded, but open()
    // still returns the screen.
    MenuTablesScreen* open(const QString& nom = "Maquis Chez Awa") {
        auto* s = f.open(new MenuTablesScreen("e1", nom));
        [&] { QVERIFY(f.show()); }();
        return s;
    }
    // Seeds a table of space e1 whose token follows its number, so table(7) gets tok-7. Fields in
    // `extra` add to the defaults or replace them, which is how callers set a status or take the
    // link away.
    QJsonObject table(int numero, const QJsonObject& extra = {}) {
        return fake_menu_tables::addTable(f.backend(), "e1", numero, QString("tok-%1").arg(numero), extra);
    }
    // A part that was not painted yields a default entry with an empty text, so comparing with
    // QString() asserts that the part is absent.
    static QString painted(MenuTablesScreen* s, int row, const char* part) {
        return s->grid()->paintedRow(row).value(QString::fromLatin1(part)).text;
    }
    // The parts of a card are looked up by name in what the grid painted, not as child widgets, so
    // the click goes to the viewport at the centre of the recorded rectangle. An unpainted part
    // has an invalid rectangle and fails under its own name; that failure leaves this helper only,
    // and the caller runs on.
    static void clickPart(MenuTablesScreen* s, int row, const char* part) {
        const QRect box = s->grid()->paintedRow(row).value(QString::fromLatin1(part)).rect;
        QVERIFY2(box.isValid(), part);
        QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // The codes seen on the card at `row`, as a camera would read the screen.
    static QStringList codesOnCard(MenuTablesScreen* s, int row) {
        // The grab is in device pixels while rowRect() is in logical ones, hence the ratio on both
        // corner and size. The crop is then brought to twice the logical size whatever the screen:
        // a 160x200 card is 160x200 pixels at ratio 1 and 320x400 at ratio 2, and both reach the
        // decoder as 320x400.
        const QImage shot = s->grid()->viewport()->grab().toImage();
        const QRect box = s->grid()->rowRect(row);
        const qreal ratio = shot.devicePixelRatio();
        return frame_decoder::decode(
            shot.copy(QRect(box.topLeft() * ratio, box.size() * ratio)).scaled(box.size() * 2));
    }
    // Looks the sheet up afresh on each call and may find none, so callers check the pointer
    // before using it.
    SheetScaffold* dialog() { return testenv::overlayOf<SheetScaffold>(f.nav()); }
    // Finds the button by its object name and fails with that name when it is missing. As in
    // clickPart(), the failure returns from the helper and not from the test.
    static void press(QWidget* in, const char* name) {
        auto* b = in->findChild<QPushButton*>(name);
        QVERIFY2(b, name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A logo served at /logo.png with this answer.
    QString serveLogo(int status, const QByteArray& body) {
        // Status and body are captured by value because the route answers after serveLogo() has
        // returned, when references to its parameters would dangle.
        f.backend().routeAbsolute("GET", "/logo.png", [status, body](const FakeRequest&) {
            return FakeResponse::raw(status, body, "image/png");
        });
        return f.backend().origin().toString() + "/logo.png";
    }

private slots:
    // Qt Test calls this before every data row too. The picture cache is emptied because the tests
    // serve different answers under the same /logo.png path: a picture kept from an earlier row
    // could hide a 404 or throw off the request counts.
    void init() {
        f.start({.manualRetries = true});
        fake_menu_tables::install(f.backend());
        network_image::clearCache();
    }
    void cleanup() { f.stop(); }

    void cardsShowStateCountAndCode() {
        const QJsonObject t1 = table(1);
        // An active count of 2 gives the " · 2 cmd" suffix, while an explicit 0 on the next table
        // must paint nothing, just like the missing count of table 1.
        table(2, {{"statut", "OCCUPEE"}, {"commandesActives", 2}});
        table(3, {{"statut", "ADDITION"}, {"commandesActives", 0}});
        // Added without the table() helper so that it has no link. It also carries a name instead
        // of a number, a status the screen does not know, which must read "Libre", and a count of
        // 1e12, far above the 2147483647 a 32-bit int can hold.
        f.backend().add(
            kTables, {{"espaceId", "e1"}, {"numero", "B"}, {"statut", "AUTRE"}, {"commandesActives", 1e12}});
        // Belongs to another space: five tables are stored and the grid must show four.
        f.backend().add(kTables, {{"espaceId", "e2"}, {"numero", 9}});
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 4);
        QCOMPARE(s->findChild<QToolButton*>("imprimerQr")->isVisible(), true);
        const QStringList titles{"1", "2", "3", "B"};
        const QStringList states{"Libre", "Occupée", "Addition", "Libre"};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(painted(s, row, "titre"), "Table " + isolated(titles[row]));
            QCOMPARE(painted(s, row, "statut"), states[row]);
        }
        QCOMPARE(painted(s, 1, "commandes"), " · 2 cmd");
        QCOMPARE(painted(s, 0, "commandes"), QString());
        QCOMPARE(painted(s, 2, "commandes"), QString());
        // A count no int holds reads as none.
        QCOMPARE(painted(s, 3, "commandes"), QString());
        QCOMPARE(s->grid()->paintedRow(1).value("statut").color, AppColors::of(s).warning);
        QCOMPARE(s->grid()->paintedRow(2).value("statut").color, AppColors::of(s).error);
        QCOMPARE(codesOnCard(s, 0), QStringList{t1.value("menuUrl").toString()});
        // Without a link, no code on the card.
        QCOMPARE(codesOnCard(s, 3), QStringList());
    }

    void generate_data() {
        // Two values are special: an empty string leaves the prefilled 10 untouched, and "<clear>"
        // empties the field before confirming.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent"); // 0: refused under the field, nothing sent
        QTest::newRow("three") << "3" << 3;
        QTest::newRow("default ten") << "" << 10;
        QTest::newRow("empty") << "<clear>" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("over the bound") << "1000" << 0;
        QTest::newRow("too large for an int") << "99999999999" << 0;
    }
    void generate() {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        table(1);
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 1);
        // Taken once the first load is done, so that the reload after the generation can be
        // counted as exactly one more.
        const int loads = f.issuedCount(kTables, "GET");
        QTest::mouseClick(s->findChild<QPushButton*>("generer"), Qt::LeftButton);
        SheetScaffold* d = dialog();
        QVERIFY(d);
        QCOMPARE(d->title()->text(), "Générer des tables");
        auto* field = d->findChild<QLineEdit*>("nombreTables");
        QCOMPARE(field->text(), "10");
        QCOMPARE(field->hasFocus(), true);
        if (typed == "<clear>") {
            field->clear();
        } else if (!typed.isEmpty()) {
            field->clear();
            QTest::keyClicks(field, typed);
            // Proves that the field accepted every character. Without it, a field that cut
            // "99999999999" short would submit another number than the row describes.
            QCOMPARE(field->text(), typed);
        }
        press(d, "confirmer");
        if (sent == 0) {
            // The dialog stays with the refusal under the field: nothing was sent.
            QCOMPARE(f.nav()->currentOverlay(), d);
            QVERIFY(d->findChild<QLabel*>("nombreTablesErreur")->isVisibleTo(d));
            // Queued events are run before counting, since a request issued from one of them would
            // otherwise be missed and the zero would prove nothing.
            testenv::runPosted();
            QCOMPARE(f.issuedCount(kTables, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(kTables, "POST"), 1);
        QCOMPARE(f.backend().requestsTo(kTables, "POST").first().jsonObject(),
                 (QJsonObject{{"espaceId", "e1"}, {"count", sent}}));
        // The table seeded at the start stays, so asking for 3 shows 4 cards. Numbering goes on
        // from it: the last card, at row 3, is "Table 4".
        QTRY_COMPARE(s->grid()->count(), 1 + sent);
        QCOMPARE(f.issuedCount(kTables, "GET"), loads + 1);
        QCOMPARE(painted(s, sent, "titre"), "Table " + isolated(QString::number(1 + sent)));
    }

    void cancelledGenerationSendsNothing() {
        MenuTablesScreen* s = open();
        // With nothing seeded the screen settles on its empty state, from which generating must
        // still be possible.
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        QTest::mouseClick(s->findChild<QPushButton*>("generer"), Qt::LeftButton);
        SheetScaffold* d = dialog();
        QVERIFY(d);
        press(d, "annuler");
        // Closing may take some turns of the event loop, hence the wait before the queued events
        // are run and the requests counted.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted();
        QCOMPARE(f.issuedCount(kTables, "POST"), 0);
    }

    // A failure the backend answered: a 500 may come after the write was carried
    // out, so it is said uncertain (a warning, not an error) and the tables are
    // read again, showing where it stands; a 503 or a 400 carried nothing out and
    // says so, the tables left on show. Tapped again where nothing was carried
    // out, the tables are made (or deleted) once.
    void failuresSaySo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("landed"); // carried out before the failure was answered
        QTest::addColumn<QString>("snack");
        // Two actions with four outcomes each make eight rows. The failure text keeps its %1 until
        // a row fills in the status, giving for instance "ApiException(503): Erreur simulée".
        for (const auto& [action, word] : {std::pair{"generer", "Échec de la génération : "},
                                           std::pair{"supprimer", "Échec de la suppression : "}}) {
            const QString failed = QString::fromUtf8(word) + "ApiException(%1): Erreur simulée";
            QTest::newRow(qPrintable(QString(action) + " 500 avant"))
                << action << 500 << false << kUncertainWrite;
            QTest::newRow(qPrintable(QString(action) + " 500 après"))
                << action << 500 << true << kUncertainWrite;
            QTest::newRow(qPrintable(QString(action) + " 503")) << action << 503 << false << failed.arg(503);
            QTest::newRow(qPrintable(QString(action) + " 400")) << action << 400 << false << failed.arg(400);
        }
    }
    void failuresSaySo() {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(QString, snack);
        const bool generer = action == "generer";
        const QByteArray method = generer ? "POST" : "DELETE";
        table(1);
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 1);
        const int loads = f.issuedCount(kTables, "GET");
        // LandThenFail carries the write out and then answers with the error; Respond answers
        // without carrying it out. The method filter keeps the fault away from the GETs on the
        // same path, whose number is checked below. The second attempt relies on the fault being
        // used up by the first.
        f.backend().inject(
            {.kind = landed ? FakeBackend::Fault::Kind::LandThenFail : FakeBackend::Fault::Kind::Respond,
             .response = FakeResponse::error(status, "Erreur simulée"),
             .pathContains = kTables,
             .method = method});
        // Shared by the first attempt and the repeat. Its QVERIFY returns from the lambda alone,
        // so the checks after act() still run when no dialog came up.
        const auto act = [&] {
            if (generer)
                QTest::mouseClick(s->findChild<QPushButton*>("generer"), Qt::LeftButton);
            else
                clickPart(s, 0, "supprimer");
            SheetScaffold* d = dialog();
            QVERIFY(d);
            press(d, "confirmer");
        };
        act();
        const bool uncertain = snack == kUncertainWrite;
        QTRY_COMPARE(testenv::shownSnack(), snack);
        QCOMPARE(SnackBar::current()->background(),
                 uncertain ? AppColors::of(s).warning : AppColors::of(s).error);
        // What the backend really holds after the failure: a generation that landed adds the
        // default 10 to the one seeded table, making 11, and a deletion that landed leaves 0. In
        // the other rows the single table is still there.
        const qsizetype held = landed ? (generer ? 11 : 0) : 1;
        QCOMPARE(f.backend().collection(kTables).size(), held);
        // Only an uncertain outcome causes a new read. After a 503 or a 400 the count must stay at
        // `loads`, since the list on show is still right.
        QTRY_COMPARE(f.issuedCount(kTables, "GET"), loads + (uncertain ? 1 : 0));
        QTRY_COMPARE(s->grid()->count(), held);
        // There is nothing to repeat once the write landed: another generation would add ten more
        // tables, and after a deletion no card is left to click.
        if (landed)
            return;

        act();
        QTRY_COMPARE(f.backend().count(kTables, method), 2);
        QTRY_COMPARE(s->grid()->count(), generer ? 11 : 0);
        // Once either way: under the first key while the list read again is on
        // its way, under a new one once it has shown where things stand.
        QCOMPARE(f.backend().collection(kTables).size(), generer ? 11 : 0);
        // Only the presence of a key on the second request is checked, not whether it equals the
        // first, because either case is valid here.
        const QList<FakeRequest> sent = f.backend().requestsTo(kTables, method);
        QVERIFY(!sent[1].header("Idempotency-Key").isEmpty());
    }

    void deletion_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("warning");
        // A missing count and a count of 0 must lead to the same plain warning; only active orders
        // bring the stronger one with their number.
        QTest::newRow("no count") << QJsonObject{} << "Le QR de cette table ne fonctionnera plus.";
        QTest::newRow("none active") << QJsonObject{{"commandesActives", 0}}
                                     << "Le QR de cette table ne fonctionnera plus.";
        QTest::newRow("two active")
            << QJsonObject{{"commandesActives", 2}}
            << "⚠️ Cette table a 2 commande(s) en cours. La supprimer les effacera aussi.";
    }
    void deletion() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, warning);
        // Goes through QVariant because the id may be a JSON number, for which
        // QJsonValue::toString() alone would give an empty string and so a wrong path below.
        const QString id = table(5, extra).value("id").toVariant().toString();
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 1);
        clickPart(s, 0, "supprimer");
        SheetScaffold* d = dialog();
        QVERIFY(d);
        QCOMPARE(d->title()->text(), "Supprimer la table " + isolated("5") + " ?");
        QCOMPARE(d->findChild<QLabel*>("avertissement")->text(), warning);
        // Cancelling comes first, on the same card that is deleted afterwards, so the test also
        // shows that a refused question leaves the table usable.
        press(d, "annuler");
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted();
        QCOMPARE(f.issuedCount(kTables, "DELETE"), 0);

        clickPart(s, 0, "supprimer");
        // Fetched again because the first dialog was closed by the cancel; the old pointer must
        // not be used any more.
        d = dialog();
        QVERIFY(d);
        press(d, "confirmer");
        QTRY_COMPARE(f.backend().count(kTables + "/" + id, "DELETE"), 1);
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Empty);
        // With the last table gone there is nothing left to print, so the button has to disappear
        // along with the grid.
        QVERIFY(!s->findChild<QToolButton*>("imprimerQr")->isVisible());
        QCOMPARE(s->findChild<QLabel*>("aucuneTable")->text(),
                 "Aucune table.\nAppuyez sur « Générer » pour créer vos tables\net imprimer leurs QR codes.");
    }

    // A table named by the menu's owner runs in its own direction in the
    // question: a right-to-left name or a stray override keeps the "?" out of its run.
    void deletionQuestionIsolatesTheName_data() {
        // Held as a JSON value because the field may be a number or a text; both must end up in
        // the question as text.
        QTest::addColumn<QJsonValue>("numero");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << QJsonValue(7) << "7";
        QTest::newRow("arabic name") << QJsonValue("\u0637\u0627\u0648\u0644\u0629 3")
                                     << "\u0637\u0627\u0648\u0644\u0629 3";
        // U+202E forces right-to-left order on what follows it. It is expected to stay in the
        // name: the protection comes from the isolating marks around it, not from removing it.
        QTest::newRow("stray override") << QJsonValue("\u202ETerrasse") << "\u202ETerrasse";
    }
    void deletionQuestionIsolatesTheName() {
        QFETCH(QJsonValue, numero);
        QFETCH(QString, shown);
        table(7, {{"numero", numero}});
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 1);
        clickPart(s, 0, "supprimer");
        SheetScaffold* d = dialog();
        QVERIFY(d);
        QCOMPARE(d->title()->text(), "Supprimer la table " + isolated(shown) + " ?");
        press(d, "annuler");
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    void loadFailureOffersRetry() {
        // Set before open(), because opening the screen issues the load that has to fail. The
        // retry further down then meets a working backend and finds the table.
        f.backend().failNext(500, kTables);
        table(1);
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->states()->state(), AsyncStateView::State::Error);
        QCOMPARE(s->states()->errorText(), "Erreur de chargement.\nApiException(500): Erreur simulée");
        QVERIFY(!s->findChild<QToolButton*>("imprimerQr")->isVisible());
        QTest::mouseClick(s->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(s->grid()->count(), 1);
        QVERIFY(s->findChild<QToolButton*>("imprimerQr")->isVisible());
    }

    void thirteenTablesPrintOnTwoPages() {
        QStringList links;
        for (int n = 1; n <= 13; ++n)
            links << table(n).value("menuUrl").toString();
        // A fourteenth table with a null link. Its name must still be printed, on page 2, but it
        // brings no code, so the codes read back are the thirteen links and nothing else.
        table(14, {{"menuUrl", QJsonValue()}});
        MenuTablesScreen* s = open("Maquis « Chez Awa »");
        QTRY_COMPARE(s->grid()->count(), 14);
        QTest::mouseClick(s->findChild<QToolButton*>("imprimerQr"), Qt::LeftButton);
        QTRY_COMPARE(f.env.printer->jobs.size(), 1);
        const PdfProbe pdf(f.env.printer->jobs.first().pdf);
        QCOMPARE(pdf.pages(), 2);
        QCOMPARE(pdf.info("Title"), "QR Codes — Menu par table — " + isolated("Maquis « Chez Awa »"));
        QVERIFY(pdf.info("Page size").contains("(A4)"));
        for (int page = 1; page <= 2; ++page) {
            QVERIFY(pdf.text(page).contains("Scannez pour voir le menu & commander"));
            QVERIFY(pdf.text(page).contains("Maquis « Chez Awa » · Tavik Event"));
        }
        // A page holds twelve tables, four rows of three, so the break falls between 12 and 13.
        QVERIFY(pdf.text(1).contains("Table 12"));
        QVERIFY(!pdf.text(1).contains("Table 13"));
        QVERIFY(pdf.text(2).contains("Table 13"));
        QVERIFY(pdf.text(2).contains("Table 14"));
        // Rows of three: "Table 1", "Table 2" and "Table 3" on one line.
        QVERIFY(QRegularExpression("Table 1\\s+Table 2\\s+Table 3\\n").match(pdf.text(1)).hasMatch());
        QStringList decoded;
        for (int page = 1; page <= 2; ++page)
            for (const PdfProbe::Qr& qr : PdfProbe::decodeQr(pdf.render(page, 200))) {
                decoded << qr.text;
                QCOMPARE(qr.level, "L");
            }
        // Codes come back in the order the decoder finds them, not in table order. Both lists are
        // sorted as text, which puts tok-10 before tok-2, but alike on each side, so the
        // comparison still catches a missing, doubled or foreign code.
        decoded.sort();
        links.sort();
        QCOMPARE(decoded, links);
    }

    void printFailureSaysSo() {
        table(1);
        MenuTablesScreen* s = open();
        QTRY_COMPARE(s->grid()->count(), 1);
        // Set once the list is shown, so the failure can only concern the print job. Just the
        // beginning of the message is compared below, leaving the detail open.
        f.env.printer->failure = "Imprimante injoignable";
        QTest::mouseClick(s->findChild<QToolButton*>("imprimerQr"), Qt::LeftButton);
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur PDF : "));
    }

    void tableSheetCopiesSharesAndDownloads() {
        const QString url = table(7).value("menuUrl").toString();
        // Branding is set before the screen opens, since the screen reads the logo address from
        // it.
        f.accounts().branding["logoUrl"] = serveLogo(200, testenv::imageBytes(Qt::red, {64, 64}));
        MenuTablesScreen* s = open("Chez Awa / Terrasse");
        QTRY_COMPARE(s->grid()->count(), 1);
        // The logo address arrives apart from the table list, so a filled grid does not mean it is
        // known. Opening the sheet sooner could give a PDF without the picture that is counted
        // below.
        QTRY_VERIFY(s->logoUrl().has_value());
        clickPart(s, 0, "partager");
        auto* sheet = testenv::overlayOf<_TableQrSheet>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->title()->text(), "Menu — Table " + isolated("7"));
        QCOMPARE(sheet->findChild<QLabel*>("lien")->text(), url);
        QCOMPARE(frame_decoder::decode(sheet->findChild<QWidget*>("qrImage")->grab().toImage()),
                 QStringList{url});

        QTest::mouseClick(sheet->findChild<QToolButton*>("copier"), Qt::LeftButton);
        QCOMPARE(f.env.clipboard->text(), url);
        QCOMPARE(testenv::shownSnack(), "Lien copié");

        press(sheet, "partager");
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QUrl chat = f.env.urls->opened.first();
        QCOMPARE(chat.host(), "wa.me");
        // The message travels percent-encoded in the link; full decoding brings back its spaces,
        // isolating marks and menu address for a literal comparison.
        QCOMPARE(QUrlQuery(chat).queryItemValue("text", QUrl::FullyDecoded),
                 "Voici notre menu (Table " + isolated("7") + "). Commandez en ligne : " + url);
        f.env.urls->unavailable = true;
        press(sheet, "partager");
        QCOMPARE(testenv::shownSnack(), "Lien copié");

        press(sheet, "telechargerQr");
        // The offered name is built from the table number, not from the venue, whose name contains
        // a slash here.
        QTRY_COMPARE(f.env.saveDialog->offered, QStringList{"menu_table_7.pdf"});
        QFile saved(QDir(f.env.saveDialog->folder.path()).filePath("menu_table_7.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const PdfProbe pdf(saved.readAll());
        QCOMPARE(pdf.images().size(), 1); // the logo
        QVERIFY(pdf.text().contains("Table 7"));
        QVERIFY(pdf.text().contains("Votre commande arrive directement en cuisine."));
        QVERIFY(pdf.text().contains("Chez Awa / Terrasse"));
        QCOMPARE(PdfProbe::decodeQr(pdf.render(1)).value(0).text, url);
        // Downloading leaves the sheet open, so the user can go on sharing or copying.
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }

    void poster_data() {
        QTest::addColumn<QString>("logo"); // "none", "blank", "ok", "404", "notImage", "file"
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("images");
        // Requests are counted apart from images because a logo can be asked for and still not be
        // drawn: the 404 and the HTML body each cost one request and give no picture. A blank
        // address or a file: address must cost none.
        QTest::addColumn<int>("requests");
        QTest::newRow("no logo") << "none" << false << 0 << 0;
        QTest::newRow("blank logo") << "blank" << true << 0 << 0;
        QTest::newRow("logo") << "ok" << false << 1 << 1;
        QTest::newRow("logo with table") << "ok" << true << 1 << 1;
        QTest::newRow("logo 404") << "404" << false << 0 << 1;
        QTest::newRow("not an image") << "notImage" << true << 0 << 1;
        QTest::newRow("local file") << "file" << false << 0 << 0;
    }
    void poster() {
        QFETCH(QString, logo);
        QFETCH(bool, table);
        QFETCH(int, images);
        QFETCH(int, requests);
        // Stays empty for "none", which keeps a missing address distinct from the blank one.
        std::optional<QString> address;
        if (logo == "blank")
            address = "   ";
        else if (logo == "ok")
            address = serveLogo(200, testenv::imageBytes(Qt::blue, {80, 40}));
        else if (logo == "404")
            address = serveLogo(404, "absent");
        else if (logo == "notImage")
            address = serveLogo(200, "<html>pas une image</html>");
        else if (logo == "file")
            address = "file:///usr/share/pixmaps/debian-logo.png";
        // The query part checks that the code carries the address unchanged to its end.
        const QString url = "https://menu.tavik.ci/menu/espace/e1?x=1";
        menu_qr_poster::Options options;
        if (table)
            options.tableLabel = "Table 12";
        const QByteArray bytes =
            testenv::wait(menu_qr_poster::buildMenuQrPoster("Maquis Chez Awa", address, url, options));
        QCOMPARE(f.backend().count("/logo.png"), requests);
        const PdfProbe pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        QVERIFY2(pdf.info("Page size").contains("(A5)"), qPrintable(pdf.info("Page size")));
        QCOMPARE(pdf.images().size(), images);
        const QString text = pdf.text();
        for (const char* line :
             {"MENU EN LIGNE", "Maquis Chez Awa", "Scannez & Commandez",
              "Visez ce code avec l'appareil photo de votre téléphone", "Scannez", "le QR code", "Choisissez",
              "vos plats & boissons", "On vous sert", "à votre place", "Propulsé par Tavik Event"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
        // The poster has two exclusive wordings: with a table label it names the table and says
        // where the order goes, without one it asks the guest to choose a table or take away.
        QCOMPARE(text.contains("Table 12"), table);
        QCOMPARE(text.contains("Votre commande arrive directement en cuisine."), table);
        QCOMPARE(text.contains("Choisissez votre table ou « À emporter » en commandant."), !table);
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdf.render(1, 150));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, url);
        // The name is compared by its beginning so that bold and other styles of the family pass,
        // while any substitute font fails under its own name.
        for (const PdfProbe::Font& font : pdf.fonts())
            QVERIFY2(font.name.startsWith("LiberationSans"), qPrintable(font.name));
    }

    // Given up at the limit, long before the whole picture could have come.
    void tricklingLogoIsGivenUpAtItsTimeLimit() {
        const QByteArray picture = testenv::imageBytes(Qt::blue, {400, 400});
        // At 40 ms a byte, the 400 ms limit lets only about ten bytes through. The upper bound is
        // half the full transfer: a picture of 1000 bytes would need 40 s, so anything under 20 s
        // counts as given up. The lower bound of 350 ms leaves some slack for timer precision.
        const int msPerByte = 40;
        const QString logo = serveLogo(200, picture);
        f.backend().dripNext(msPerByte, "/logo.png");
        QElapsedTimer waited;
        waited.start();
        const QImage image = testenv::wait(network_image::load(QUrl(logo), std::chrono::milliseconds(400)));
        QVERIFY(image.isNull());
        QVERIFY2(waited.elapsed() >= 350 && waited.elapsed() < picture.size() * msPerByte / 2,
                 qPrintable(QString::number(waited.elapsed())));
    }

    void longNameBesideLogoWraps() {
        const QString logo = serveLogo(200, testenv::imageBytes(Qt::blue, {40, 40}));
        const QString name = "Restaurant panoramique du bord de la lagune Ébrié";
        const PdfProbe pdf(
            testenv::wait(menu_qr_poster::buildMenuQrPoster(name, logo, "https://x.ci/menu/a")));
        QCOMPARE(pdf.pages(), 1);
        // The extracted text keeps its line breaks, so a wrapped name is not found as one string.
        // simplified() turns each break into a single space, and the full name must then appear,
        // which shows that no word was lost.
        QVERIFY(!pdf.text().contains(name));
        QVERIFY(pdf.text().simplified().contains(name));
    }

    void fileNames_data() {
        // Names that need no change carry no fingerprint. In "../..\etc/x" each pair of dots
        // shrinks to one and each separator becomes "_", giving "._._etc_x". The fingerprint is
        // taken over the whole file name as first built, prefix and extension included, so the
        // venue and table files each have their own.
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tableFile");
        QTest::newRow("spaces and accents") << "Maquis Chez Awa é"
                                            << "menu_Maquis Chez Awa é.pdf"
                                            << "menu_table_Maquis Chez Awa é.pdf";
        QTest::newRow("capitals") << "MAQUIS CHEZ AWA É"
                                  << "menu_MAQUIS CHEZ AWA É.pdf"
                                  << "menu_table_MAQUIS CHEZ AWA É.pdf";
        // Signs replaced or dropped: the name as given fingerprinted.
        QTest::newRow("separators") << "../..\\etc/x"
                                    << "menu_._._etc_x" +
                                           testenv::fileNameFingerprint("menu_../..\\etc/x.pdf") + ".pdf"
                                    << "menu_table_._._etc_x" +
                                           testenv::fileNameFingerprint("menu_table_../..\\etc/x.pdf") +
                                           ".pdf";
        // A tab or a line break reads as a blank; an invisible character is dropped.
        QTest::newRow("control") << "A\tB\nC\u200B\u0085D"
                                 << "menu_A B C D" +
                                        testenv::fileNameFingerprint("menu_A\tB\nC\u200B\u0085D.pdf") + ".pdf"
                                 << "menu_table_A B C D" +
                                        testenv::fileNameFingerprint("menu_table_A\tB\nC\u200B\u0085D.pdf") +
                                        ".pdf";
        // A purely numeric name is the case of a table file, as offered by the sheet's download.
        QTest::newRow("number") << "12"
                                << "menu_12.pdf"
                                << "menu_table_12.pdf";
    }
    void fileNames() {
        QFETCH(QString, nom);
        QFETCH(QString, file);
        QFETCH(QString, tableFile);
        QCOMPARE(menu_qr_poster::fileName(nom), file);
        QCOMPARE(menu_qr_poster::tableFileName(nom), tableFile);
    }

    void longListAndLooks() {
        QJsonArray many;
        // Every third table is occupied with two orders, such as 3 and 6, and the others are free,
        // so both kinds of card show up in the grabs.
        for (int n = 1; n <= 3000; ++n)
            many.append(QJsonObject{{"id", QString("t%1").arg(n)},
                                    {"espaceId", "e1"},
                                    {"numero", n},
                                    {"statut", n % 3 ? "LIBRE" : "OCCUPEE"},
                                    {"commandesActives", n % 3 ? 0 : 2},
                                    {"menuUrl", QString("https://menu.tavik.ci/menu/tok-%1").arg(n)}});
        // The last entry, at row 3000, has markup for a name and neither status nor link. It must
        // be shown as plain characters and load no picture.
        many.append(
            QJsonObject{{"id", "evil"}, {"espaceId", "e1"}, {"numero", "<img src=/etc/x.png><b>X</b>"}});
        f.backend().setCollection(kTables, many);
        // Dark goes first, so the light theme is the one left applied when the test ends. The
        // theme is set before the screen is built in each pass.
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            MenuTablesScreen* s = open("<b>Chez</b> Awa");
            f.nav()->resize(560, 760);
            QTRY_COMPARE(s->grid()->count(), 3001);
            testenv::saveGrab(s, QString("menu_tables_%1.png").arg(dark ? "dark" : "light"));
            s->grid()->scrollToBottom();
            // The tag must appear literally right after the opening isolate mark. Only the start
            // is compared, so the rest of the long name is left open.
            QVERIFY(painted(s, 3000, "titre")
                        .startsWith("Table " + QString(kFirstStrongIsolate) + "<img src=/et"));
            clickPart(s, 1, "partager");
            auto* sheet = testenv::overlayOf<_TableQrSheet>(f.nav());
            QVERIFY(sheet);
            testenv::saveGrab(f.nav(), QString("menu_table_sheet_%1.png").arg(dark ? "dark" : "light"));
            // The sheet has to be gone before the second pop, which then removes the screen itself
            // and lets the next theme start with a new one.
            QVERIFY(f.nav()->pop());
            QTRY_VERIFY(!f.nav()->currentOverlay());
            QVERIFY(f.nav()->pop());
        }
    }
};

// Since the class is defined in a .cpp, its meta-object code must be included here, after the full
// definition; without it the Q_OBJECT class would not link.
QTEST_MAIN(TstMenuTablesScreen)
#include "tst_menu_tables_screen.moc"
