/*
 * Drives the document form the way a user does, with typed fields, chips, signatures and photos,
 * and follows the result through the registration request to the finished PDF, its QR code, the
 * saved file and the print job. Before each test init puts a fake backend, a fake photo picker and
 * a fixed clock under the form, and cleanup takes them away. The usual path is open, fill, a press
 * on "generer", then sheet() for the export sheet and pdfOf() to read its PDF back. Because the
 * clock is fixed, dates and document numbers are compared as literal strings.
 */
#include "core/api/api_config.h"
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/documents/documents_routes.h"
#include "features/documents/screens/document_form_screen.h"
#include "features/documents/tavik_document_pdf.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/resa_export_sheet.h"
#include "platform/image_picker.h"
#include "platform/print_service.h"
#include "support/app_fixture.h"
#include "support/fake_documents.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/signature_pad.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// The 12 seconds tell two uses apart: the registered docDate keeps them (14:30:12.000), while the
// document number stops at the minute (REC-270305-1430).
const QDateTime kNow(QDate(2027, 3, 5), QTime(14, 30, 12));

// Draws one line on a signature pad as a press, eight moves and a release. A move is not caused by
// a button, so its button is NoButton, but the left button is listed as held, as in a real drag.
void stroke(QWidget* pad, QPoint from, QPoint to) {
    QTest::mousePress(pad, Qt::LeftButton, {}, from);
    // QPoint division rounds each coordinate. From (30,30) to (200,100) the step is (21,9), so the
    // eighth move lands on (198,102); the release then goes to the exact end point.
    const QPoint step = (to - from) / 8;
    for (int i = 1; i <= 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + step * i, pad->mapToGlobal(from + step * i), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pad, &move);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, to);
}

// Gives really encoded JPEG bytes, since the photos end up as images in the PDF and are counted
// there. QBuffer writes straight into the array, so nothing is left to flush before it is
// returned.
QByteArray photo(const QColor& fill) {
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 72);
    return bytes;
}

// An amount as the one formatter writes it, once in the editable text (which
// keeps the grouping but gives a plain space for the no-break one before "FCFA").
QString inText(double amount) {
    return fcfa(amount).replace(QChar(0x00A0), u' ');
}

} // namespace

class TstDocumentFormScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Built on the fixture's backend, so it can be created only after f.start(); cleanup stops the
    // fixture before letting it go.
    std::unique_ptr<FakeDocuments> documents;
    // Shared by the test and the pickers the factory makes: the test queues pictures here and
    // later reads what the form asked for, whether or not the picker still exists.
    std::shared_ptr<FakeImagePicker::Shared> photos;

    // QVERIFY returns without a value, which a function returning a pointer does not allow, hence
    // the lambda. A failure is recorded but leaves only the lambda, so the screen is still
    // returned.
    DocumentFormScreen* open(DocType type) {
        auto* screen = f.open(new DocumentFormScreen(type));
        [&] { QVERIFY(f.show()); }();
        return screen;
    }
    // Serves both kinds of field under one call: a line edit is tried first, then a multi-line
    // one. On a line edit, insert over the selection goes through the field's validator and length
    // limit, which setText would not do for the validator.
    static void fill(QWidget* screen, const char* name, const QString& text) {
        if (auto* edit = screen->findChild<QLineEdit*>(QLatin1String(name))) {
            edit->selectAll();
            edit->insert(text);
            return;
        }
        auto* plain = screen->findChild<QPlainTextEdit*>(QLatin1String(name));
        QVERIFY2(plain, name);
        plain->setPlainText(text);
    }
    // Meant for tiles that are plain widgets and have no click() of their own, so a real mouse
    // click is sent to the middle.
    static void tap(QWidget* tile) {
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    }
    // The chips of a group share one object name and differ by their text alone. An unknown text
    // gives null, which press() then reports as a failure.
    static QAbstractButton* chip(QWidget* screen, const char* name, const QString& text) {
        for (auto* b : screen->findChildren<QAbstractButton*>(QLatin1String(name)))
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // click() does nothing on a disabled button, so a press that seems to have no effect may come
    // from the button's state.
    static void press(QAbstractButton* button) {
        QVERIFY(button);
        button->click();
    }
    // The label is found by the field's name plus "Erreur", for example "nomErreur". A missing
    // label and a hidden one both give an empty string. isHidden() looks at the label's own state,
    // so an error still counts when a parent is not on screen.
    static QString error(QWidget* screen, const char* name) {
        auto* label = screen->findChild<QLabel*>(QLatin1String(name) + u"Erreur"_s);
        return label && !label->isHidden() ? label->text() : QString();
    }
    // Waits for the sheet to open, which also gives the registration time to finish after the
    // button is pressed. It can come back null, so callers check it first.
    _ResaExportSheet* sheet() { return testenv::overlayOf<_ResaExportSheet>(f.nav()); }
    // The sheet's PDF once made.
    PdfProbe pdfOf(_ResaExportSheet* s) {
        // The bytes are to be read once the export is Ready, so the wait comes first. The lambda
        // is needed because QTRY_COMPARE, too, returns without a value.
        [&] { QTRY_COMPARE(s->document()->state(), DocumentExport::State::Ready); }();
        return PdfProbe(s->document()->bytes());
    }
    // The status and text of a plain GET of `url`, as a phone reading the QR code makes it.
    static std::pair<int, QString> fetch(const QUrl& url) {
        // Declared before the reply so that it is destroyed after it. A separate manager also
        // keeps the request apart from the app's own network access. Status 0 means that no answer
        // came in time.
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
        if (!testenv::waitFor([&] { return reply->isFinished(); }))
            return {0, {}};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QString::fromUtf8(reply->readAll())};
    }
    int registrations() const { return f.backend().count(u"/documents"_s, "POST"); }

private slots:
    // The order matters: the fixture must be started before its backend can take the fake
    // documents.
    void init() {
        f.start();
        documents = std::make_unique<FakeDocuments>(f.backend());
        ApiConfig::setMarketplaceHost(QUrl("https://tavikplace.ci/"));
        documents_routes::install();
        photos = std::make_shared<FakeImagePicker::Shared>();
        // The lambda holds its own shared pointer, so the state lives as long as the factory, and
        // each picker it makes works on the same queue.
        platform::setImagePickerFactory([s = photos] { return std::make_unique<FakeImagePicker>(s); });
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    // The fixture stops before the fakes it ran with are removed. The picker factory, the clock
    // and the marketplace host are set outside this class, so they are put back here and do not
    // carry over to whatever runs next.
    void cleanup() {
        f.stop();
        documents.reset();
        platform::setImagePickerFactory({});
        app_clock::setClock(nullptr);
        ApiConfig::reload();
    }

    void requiredFields_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("receipt") << int(DocType::recu) << QStringList{"nom", "montant", "objet"};
        QTest::newRow("discharge: the amount is optional")
            << int(DocType::decharge) << QStringList{"nom", "objet"};
    }
    void requiredFields() {
        QFETCH(int, type);
        QFETCH(QStringList, failing);
        DocumentFormScreen* screen = open(DocType(type));
        // Three spaces must be refused like an empty field; the amount and the object are not
        // touched at all.
        fill(screen, "nom", "   ");
        press(screen->findChild<QAbstractButton*>("generer"));
        // All three fields are looked at in both rows, so an error on a field that is not required
        // fails the test as well: for a discharge "montant" must stay without one.
        for (const char* name : {"nom", "montant", "objet"})
            QCOMPARE(error(screen, name), failing.contains(QLatin1String(name)) ? "Champ requis" : "");
        // The refusals are shown as the click is handled: nothing was made.
        QCOMPARE(registrations(), 0);
        QVERIFY(!testenv::shownOverlay<_ResaExportSheet>(f.nav())); // sheet() would wait for one to come
    }

    void receiptThroughTheWidgets() {
        DocumentFormScreen* screen = open(DocType::recu);
        QCOMPARE(screen->windowTitle(), "Nouveau — Reçu");
        QCOMPARE(screen->findChild<QLineEdit*>("lieu")->text(), "Abidjan");
        QCOMPARE(screen->findChild<QPushButton*>("date")->text(), "05/03/2027");
        fill(screen, "nom", "  Awa Koné ");
        fill(screen, "telephone", " 0707070707 ");
        fill(screen, "numeroPiece", "CI-0042");
        // Typed key by key, unlike fill(), so whatever the field does on each key takes part; the
        // digits must stay as typed, without grouping.
        QTest::keyClicks(screen->findChild<QLineEdit*>("montant"), "150000");
        QCOMPARE(screen->findChild<QLineEdit*>("montant")->text(), "150000");
        // A second tap on the chosen mode clears it.
        press(chip(screen, "mode", "Wave"));
        QCOMPARE(screen->modePaiement(), "Wave");
        press(chip(screen, "mode", "Wave"));
        QVERIFY(!screen->modePaiement());
        press(chip(screen, "mode", "Orange Money"));
        fill(screen, "objet", "Acompte salle Akwaba");
        fill(screen, "responsable", "M. Yao");
        auto* pad = screen->findChild<SignaturePad*>("signatureClient");
        // This stroke is what later gives the PDF its "Signé électroniquement" line and its third
        // image.
        stroke(pad, {30, 30}, {200, 100});
        QVERIFY(!pad->isEmpty());
        // Photos: the camera's and the gallery's, through the source sheet.
        photos->queued = {PickedImage{"recto.jpg", photo(Qt::darkBlue)},
                          PickedImage{"verso.jpg", photo(Qt::darkRed)}};
        press(screen->findChild<QAbstractButton*>("recto"));
        auto* source = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(source);
        press(source->findChild<QAbstractButton*>("camera"));
        // The picture arrives after the tap, so the recto must have its photo before the source
        // sheet is opened again for the verso.
        QTRY_VERIFY(screen->findChild<_PhotoBox*>("recto")->photo());
        press(screen->findChild<QAbstractButton*>("verso"));
        QVERIFY((source = testenv::overlayOf<SheetScaffold>(f.nav())));
        press(source->findChild<QAbstractButton*>("galerie"));
        QTRY_VERIFY(screen->findChild<_PhotoBox*>("verso")->photo());
        // Two requests for two photos: neither tap asked the picker twice. The size and quality
        // limits travel with the request itself.
        QCOMPARE(photos->asked.size(), 2);
        QCOMPARE(photos->asked.at(0).source, ImageSource::camera);
        QCOMPARE(photos->asked.at(0).jpegQuality, 72);
        QCOMPARE(photos->asked.at(0).maxWidth, 1400);
        QCOMPARE(photos->asked.at(1).source, ImageSource::gallery);

        press(screen->findChild<QAbstractButton*>("generer"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        QCOMPARE(registrations(), 1);
        const QJsonObject body = f.backend().requestsTo("/documents", "POST").first().jsonObject();
        // Comparing the whole object also shows what stays out of the registration: the payment
        // mode, the place, the responsible person, the photos and the signature are on the form
        // but not in the body. The outer spaces of the name and the telephone are gone.
        QCOMPARE(body, (QJsonObject{{"type", "RECEIPT"},
                                    {"orgName", "Tavik Event"},
                                    {"guestName", "Awa Koné"},
                                    {"amount", 150000.0},
                                    {"docDate", "2027-03-05T14:30:12.000"},
                                    {"baseUrl", "https://tavikplace.ci"},
                                    {"details", QJsonObject{{"objet", "Acompte salle Akwaba"},
                                                            {"numeroPiece", "CI-0042"},
                                                            {"telephone", "0707070707"}}}}));
        QCOMPARE(s->findChild<QLabel*>("titre")->text(), "Reçu prêt");
        // pdfOf() waits until the PDF is made, so the missing note is checked on a finished sheet
        // and not on one that has yet to show it.
        const PdfProbe pdf = pdfOf(s);
        QVERIFY(!s->findChild<QLabel*>("note"));
        QCOMPARE(s->document()->fileName(), "reçu_REC-270305-1430.pdf");
        QCOMPARE(pdf.info("Title"), "Reçu — " + isolated("REC-270305-1430"));
        // simplified() turns line breaks and runs of spaces into one space, so a label and its
        // value drawn apart can be searched as one phrase.
        const QString text = pdf.text().simplified();
        QVERIFY(text.contains("Mode de paiement Orange Money"));
        QVERIFY(text.contains("Code : DOC-00001"));
        QVERIFY(text.contains("Signé électroniquement"));
        QVERIFY(text.contains("PIÈCE D'IDENTITÉ"));
        QCOMPARE(pdf.images().size(), 3); // two photos, one signature
        // The code is read from the drawn page, as a phone would read it, and must hold the host,
        // "/verification/" and the code given at registration.
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdf.render(1, 200));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, "https://tavikplace.ci/verification/DOC-00001");
        // Saved where the user chooses, under the document's name; nothing else is written.
        tap(s->findChild<QWidget*>("partager"));
        QTRY_COMPARE(f.env.saveDialog->offered, QStringList{"reçu_REC-270305-1430.pdf"});
        QTRY_VERIFY(!testenv::shownOverlay<_ResaExportSheet>(f.nav()));
        const QStringList files = QDir(f.env.saveDialog->folder.path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{"reçu_REC-270305-1430.pdf"});
        // Printed: the same document goes to the print dialog.
        press(screen->findChild<QAbstractButton*>("generer"));
        // The first sheet has closed after the save, so the old pointer must not be used and the
        // new sheet is looked up. Generating again has registered again, which is why the printed
        // PDF carries DOC-00002 and not DOC-00001.
        QVERIFY((s = sheet()));
        QTRY_COMPARE(s->document()->state(), DocumentExport::State::Ready);
        tap(s->findChild<QWidget*>("imprimer"));
        QTRY_COMPARE(f.env.printer->jobs.size(), 1);
        QCOMPARE(f.env.printer->jobs.first().name, "Reçu Tavik Event");
        QVERIFY(PdfProbe(f.env.printer->jobs.first().pdf).text().contains("Code : DOC-00002"));
    }

    // Each discharge template fills the text from the fields as they stand.
    void dischargeFromEachTemplate_data() {
        QTest::addColumn<int>("modele");
        // The count is fixed at six, so a template added to the list is not covered until this
        // number follows.
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(DechargeTemplates::all().at(i).titre)) << i;
    }
    void dischargeFromEachTemplate() {
        QFETCH(int, modele);
        DocumentFormScreen* screen = open(DocType::decharge);
        QCOMPARE(screen->windowTitle(), "Nouveau — Décharge");
        fill(screen, "nom", "Kouadio Yao");
        // The grouping space and the decimal comma must be read back as a number: this becomes
        // 200000 in the filled text and in the registered amount.
        fill(screen, "montant", "200 000,00"); // said as the document's table writes it
        fill(screen, "objet", "la salle Akwaba");
        const DechargeTemplate t = DechargeTemplates::all().at(modele);
        press(chip(screen, "modele", t.titre));
        QCOMPARE(screen->modele(), modele);
        QVERIFY(chip(screen, "modele", t.titre)->isChecked());
        // Expects what fill() itself gives for the values on the form, with an empty responsible
        // person because that field is left blank. The wording is not checked here, only that the
        // form passes the right values.
        const QString filled =
            DechargeTemplates::fill(t.texte, "Kouadio Yao", kNow, inText(200000), "la salle Akwaba", "");
        QCOMPARE(screen->findChild<QPlainTextEdit*>("texte")->toPlainText(), filled);
        // Later changes of the fields leave the text as filled.
        fill(screen, "nom", "Autre nom");
        QCOMPARE(screen->findChild<QPlainTextEdit*>("texte")->toPlainText(), filled);
        // The client's pad stays empty: the organisation's signature alone is enough for the
        // electronic mark.
        stroke(screen->findChild<SignaturePad*>("signatureOrganisation"), {20, 20}, {150, 90});
        press(screen->findChild<QAbstractButton*>("generer"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        const QJsonObject body = f.backend().requestsTo("/documents", "POST").first().jsonObject();
        QCOMPARE(body.value("type"), QJsonValue("DECHARGE"));
        // The registration takes the name as it stands at generation, while the text above keeps
        // the earlier one, so a single document can carry both.
        QCOMPARE(body.value("guestName"), QJsonValue("Autre nom"));
        QCOMPARE(body.value("amount").toDouble(), 200000.0);
        const QString text = pdfOf(s).text().simplified();
        // The names' isolates are drawn as nothing.
        QString printed = filled.simplified();
        // U+2068 and U+2069 are in this category; left in, they would keep the expected text from
        // matching the text read out of the PDF.
        printed.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        QVERIFY2(text.contains(printed.left(60)), qPrintable(text));
        QVERIFY(text.contains("Le déclarant"));
        QVERIFY(text.contains("Objet la salle Akwaba"));
        QVERIFY(text.contains("Signé électroniquement"));
    }

    void receptionWithTheAmountAlone() {
        DocumentFormScreen* screen = open(DocType::decharge);
        fill(screen, "montant", "150000");
        press(chip(screen, "modele", "Réception de somme"));
        QCOMPARE(screen->findChild<QPlainTextEdit*>("texte")->toPlainText(),
                 "Je soussigné(e) …………… reconnais avoir reçu la somme de " + inText(150000) +
                     " au titre de : ……………. La présente vaut décharge pour le versement effectué. Fait le "
                     "05/03/2027.");
        // Choosing another template replaces the whole text, and with no responsible person filled
        // in the sentence falls back to "le responsable".
        press(chip(screen, "modele", "Remise de clés / de l'espace"));
        QVERIFY(screen->findChild<QPlainTextEdit*>("texte")->toPlainText().contains(
            "Je décharge le responsable de"));
        QCOMPARE(screen->modele(), 3);
    }

    void dischargeWithoutAmountAndAnEmptyPlace() {
        DocumentFormScreen* screen = open(DocType::decharge);
        fill(screen, "nom", "Kouadio Yao");
        fill(screen, "objet", "Clés");
        // A place made of spaces counts as none, and the PDF falls back to Abidjan, the value the
        // field starts with.
        fill(screen, "lieu", "   ");
        press(screen->findChild<QAbstractButton*>("generer"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        // Without an amount the key is absent from the request, and below the PDF has no "Montant"
        // line either.
        QVERIFY(!f.backend().requestsTo("/documents", "POST").first().jsonObject().contains("amount"));
        const QString text = pdfOf(s).text().simplified();
        QVERIFY(!text.contains("Montant"));
        QVERIFY(text.contains("Fait à Abidjan, le 05/03/2027."));
    }

    // The QR code of a document leads to its verification page, which shows what was
    // registered (as text, whatever the name holds); any other code is refused.
    void verificationAddressShowsTheDocument() {
        // Replaces the host set in init so that the QR address points at the fake backend, where
        // it can really be opened. It has to happen before generating, because the address is part
        // of the registration.
        ApiConfig::setMarketplaceHost(f.backend().origin());
        DocumentFormScreen* screen = open(DocType::recu);
        fill(screen, "nom", u"<b>Awa</b> & Koné 🎉"_s);
        fill(screen, "montant", "150000");
        fill(screen, "objet", "Acompte salle Akwaba");
        press(screen->findChild<QAbstractButton*>("generer"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdfOf(s).render(1, 200));
        QCOMPARE(codes.size(), 1);
        const QUrl address(codes.first().text);
        QCOMPARE(address.path(), "/verification/DOC-00001");

        const auto [status, page] = fetch(address);
        QCOMPARE(status, 200);
        // The page source is searched, so the name must appear there in its escaped form, which a
        // browser shows as it was typed. The check after the loop makes sure that the raw tag is
        // not there as well.
        for (const QString& shown :
             {u"Document authentique"_s, u"Reçu"_s, u"DOC-00001"_s, u"&lt;b&gt;Awa&lt;/b&gt; &amp; Koné 🎉"_s,
              u"05/03/2027"_s, u"Acompte salle Akwaba"_s, u"FCFA"_s})
            QVERIFY2(page.contains(shown), qPrintable(shown));
        QVERIFY(!page.contains(u"<b>Awa"_s));

        QUrl unknown = address;
        // Same host and path with a code that was not registered: it must give a 404, not an
        // ordinary page that merely says so.
        unknown.setPath("/verification/DOC-99999");
        const auto [refused, refusal] = fetch(unknown);
        QCOMPARE(refused, 404);
        QVERIFY(refusal.contains(u"Document inconnu"_s));
    }

    // The backend cannot register: the PDF is made all the same, without QR, and the sheet says so.
    void registrationFailure_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused") << "500";
        QTest::newRow("no network") << "drop";
        // This answer arrives normally and even has a "url", but its "code" is the number 12 and
        // not a string, which must count as no code at all.
        QTest::newRow("an answer without code") << "nocode";
    }
    void registrationFailure() {
        QFETCH(QString, fault);
        // The fault is set for the next request to /documents, so it must be in place before the
        // form generates.
        if (fault == "500")
            f.backend().failNext(500, "/documents");
        else if (fault == "drop")
            f.backend().dropNext("/documents");
        else
            f.backend().answerNext(FakeResponse::json(QJsonObject{{"code", 12}, {"url", "https://x.ci/v"}}),
                                   "/documents");
        DocumentFormScreen* screen = open(DocType::recu);
        fill(screen, "nom", "Awa");
        fill(screen, "montant", "5000");
        fill(screen, "objet", "Boissons");
        // The form has two buttons for generating; this test goes through the other one.
        press(screen->findChild<QAbstractButton*>("genererAction"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        const PdfProbe pdf = pdfOf(s);
        QVERIFY(s->findChild<QLabel*>("note"));
        QTRY_VERIFY(s->findChild<QLabel*>("note")->isVisible());
        QCOMPARE(s->findChild<QLabel*>("note")->text(), TavikDocumentPdf::kNonEnregistre);
        QVERIFY(!pdf.text().contains("Document authentique"));
        QVERIFY(PdfProbe::decodeQr(pdf.render(1, 150)).isEmpty());
        // A failed registration must release the form again, or the user could not retry.
        QVERIFY(!screen->isBusy());
    }

    void oneGenerationAtATime() {
        // The 800 ms hold the answer back long enough for the busy state to be seen before the
        // sheet opens.
        f.backend().delayNext(800, "/documents");
        DocumentFormScreen* screen = open(DocType::recu);
        fill(screen, "nom", "Awa");
        fill(screen, "montant", "5000");
        fill(screen, "objet", "Boissons");
        press(screen->findChild<QAbstractButton*>("generer"));
        QTRY_VERIFY(screen->isBusy());
        QCOMPARE(screen->findChild<QPushButton*>("generer")->text(), "Génération…");
        QVERIFY(!screen->findChild<QPushButton*>("genererAction")->isEnabled());
        // Called directly because the button is disabled by now: the method has to turn down a
        // second run by itself. The count of one after the sheet has come shows that it did.
        screen->_generer();
        QVERIFY(sheet());
        QCOMPARE(registrations(), 1);
        QVERIFY(!screen->isBusy());
        QCOMPARE(screen->findChild<QPushButton*>("generer")->text(), "Générer le PDF");
        // Generating again registers a new document.
        f.nav()->pop();
        press(screen->findChild<QAbstractButton*>("generer"));
        QTRY_COMPARE(registrations(), 2);
    }

    void pickedDateIsTheDocumentDate() {
        DocumentFormScreen* screen = open(DocType::recu);
        press(screen->findChild<QAbstractButton*>("date"));
        auto* picker = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(picker);
        // The picker opens on the document's current date, here the clock's day, and limits the
        // choice to 2020 through 2100-01-01.
        QCOMPARE(picker->calendar()->selectedDate(), kNow.date());
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
        picker->calendar()->setSelectedDate(QDate(2027, 1, 15));
        press(picker->findChild<QAbstractButton*>("ok"));
        QTRY_COMPARE(screen->findChild<QPushButton*>("date")->text(), "15/01/2027");
        fill(screen, "nom", "Awa");
        fill(screen, "montant", "5000");
        fill(screen, "objet", "Boissons");
        press(screen->findChild<QAbstractButton*>("generer"));
        _ResaExportSheet* s = sheet();
        QVERIFY(s);
        // A picked day is sent as midnight, whereas an untouched date keeps the clock's time, as
        // in the receipt test with 14:30:12.
        QCOMPARE(f.backend().requestsTo("/documents", "POST").first().jsonObject().value("docDate"),
                 QJsonValue("2027-01-15T00:00:00.000"));
        // The number comes from the clock, not from the document date.
        QCOMPARE(s->document()->fileName(), "reçu_REC-270305-1430.pdf");
        QVERIFY(pdfOf(s).text().contains("Date : 15/01/2027"));
    }

    void openedByRoute_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("recu") << "recu"
                              << "Nouveau — Reçu";
        QTest::newRow("decharge") << "decharge"
                                  << "Nouveau — Décharge";
    }
    void openedByRoute() {
        QFETCH(QString, kind);
        // Puts an ordinary page in place first, so that the form seen afterwards is the one the
        // route has pushed.
        f.nav()->push(new QWidget);
        QVERIFY(routes::open(route::documentForm, {{"kind", kind}}));
        QTRY_VERIFY(qobject_cast<DocumentFormScreen*>(f.nav()->currentPage()));
        QTEST(f.nav()->currentPage()->windowTitle(), "title");
    }

    void looks_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("recu") << int(DocType::recu);
        QTest::newRow("decharge") << int(DocType::decharge);
    }
    // Mostly makes pictures to be looked at: each type of form in both themes, and for a receipt
    // also the sheet after a failed registration. The checks in between only make sure that the
    // screens are ready to be grabbed.
    void looks() {
        QFETCH(int, type);
        DocumentFormScreen* screen = open(DocType(type));
        // The markup is there for the eye: a widget that took the name for rich text would show a
        // bold X in the picture instead of the tags.
        fill(screen, "nom", "<img src=/etc/x.png><b>X</b>");
        photos->queued = {PickedImage{"recto.jpg", photo(Qt::darkBlue)}};
        press(screen->findChild<QAbstractButton*>("recto"));
        press(testenv::overlayOf<SheetScaffold>(f.nav())->findChild<QAbstractButton*>("galerie"));
        QTRY_VERIFY(screen->findChild<_PhotoBox*>("recto")->photo());
        f.nav()->resize(820, 2000);
        const QString name = type == int(DocType::recu) ? "document-form-recu" : "document-form-decharge";
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::saveGrab(f.nav(), name + (dark ? "-dark.png" : "-light.png"));
        }
        // The loop ends on the light theme and the theme applies to the whole application, so dark
        // is set again for the sheet's picture and for what runs later.
        AppTheme::apply(AppTheme::dark());
        if (type == int(DocType::recu)) {
            fill(screen, "montant", "5000");
            fill(screen, "objet", "Boissons");
            f.backend().failNext(500, "/documents");
            press(screen->findChild<QAbstractButton*>("generer"));
            QVERIFY(sheet());
            // Called for its wait alone: once it returns, the grab shows the finished sheet and
            // not one still at work.
            pdfOf(sheet());
            testenv::saveGrab(f.nav(), "document-sheet-unregistered.png");
            // An empty folder name means that no pictures are wanted, so the page is not rendered
            // either.
            if (const QString dir = testenv::grabDir(); !dir.isEmpty())
                PdfProbe(sheet()->document()->bytes()).render(1, 80).save(dir + "/document-pdf.png");
        }
    }
};

// These tests create widgets and therefore need the full QApplication that this macro sets up.
QTEST_MAIN(TstDocumentFormScreen)
#include "tst_document_form_screen.moc"
