/*
 * Builds booking posters and reads the finished PDF bytes back through PdfProbe, so that texts,
 * fonts, pictures and the QR code are judged from the output and not from the builder's inputs.
 * The first tests call the builder directly, with logos served by routes that init puts on the
 * fake backend. The later ones show a page, open the sheet over it, and follow a button to the
 * fake save dialog or the fake printer. They share the fixture f, started before and stopped after
 * each test, so branding, delays and failures have to be set inside the test, before the step that
 * meets them.
 */
#include "features/reservations/online/booking_qr_poster.h"
#include "features/reservations/online/screens/booking_qr_sheet.h"
#include "online_fixture.h"
#include "platform/print_service.h"
#include "support/fake_account.h"
#include "support/file_name_fingerprint.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"
#include "ui/widgets/progress_ring.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The accented letter, the "?" and the "&" are there on purpose: the tests compare the decoded QR
// text with this exact string, so an encoding that altered any of them would fail.
const QString kUrl = "https://tavik.ci/reserver/8f3a-Émeraude?src=qr&x=1";

// Encodes a small picture in memory. The buffer writes straight into bytes, and it has to be open
// for writing before save is called.
QByteArray pngLogo() {
    QImage image(64, 32, QImage::Format_RGB32);
    // An image made from a size alone starts with undefined pixels; the fill gives it a known
    // content.
    image.fill(QColor(0x1B, 0x7F, 0x4B));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Text extracted from a PDF can hold spaces or line breaks where letters were merely set apart, so
// both sides are compared without any: "RÉSERVEZ L'ÉTÉ" becomes "RÉSERVEZL'ÉTÉ". The argument is
// taken by value because remove edits it in place.
QString squeezed(QString text) {
    return text.remove(QRegularExpression("\\s"));
}

} // namespace

// The booking link's A5 poster, read back with poppler and ZXing, and the
// sheet that saves or prints it.
class TstBookingQrPoster : public QObject {
    Q_OBJECT
    OnlineFixture f;

    // Runs the asynchronous build to its end and hands back the PDF's bytes, so that a test can
    // read them at once.
    QByteArray poster(booking_qr_poster::Content content) {
        return testenv::wait(booking_qr_poster::buildBookingQrPoster(std::move(content)));
    }
    // The path is joined to the origin as it stands, so it has to bring its own leading slash.
    QString logoUrl(const QString& path) { return f.backend().origin().toString() + path; }

private slots:
    // One route answers with a real picture; the other three each fail in their own way: an error
    // status, a success with no body, and a success whose body is not a picture.
    void init() {
        f.start();
        f.backend().routeAbsolute("GET", "/logo.png", [](const FakeRequest&) {
            return FakeResponse::raw(200, pngLogo(), "image/png");
        });
        f.backend().routeAbsolute("GET", "/missing.png",
                                  [](const FakeRequest&) { return FakeResponse::error(404, "absent"); });
        f.backend().routeAbsolute("GET", "/empty.png",
                                  [](const FakeRequest&) { return FakeResponse::raw(200, {}, "image/png"); });
        f.backend().routeAbsolute("GET", "/notimage.png", [](const FakeRequest&) {
            return FakeResponse::raw(200, "<html>", "text/html");
        });
    }
    void cleanup() { f.stop(); }

    void aPortraitA5PageWithItsTexts_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pill");
        // A title of spaces alone counts as no title: the pill falls back to the default wording.
        QTest::newRow("blank title, no phone") << "   "
                                               << ""
                                               << "RÉSERVATION EN LIGNE";
        // The title is trimmed, then upper-cased with its accents kept: "  Réservez l'été  " gives
        // "RÉSERVEZ L'ÉTÉ".
        QTest::newRow("accents upper-cased, phone") << "  Réservez l'été  "
                                                    << "07 00 00 00 00"
                                                    << "RÉSERVEZ L'ÉTÉ";
    }
    void aPortraitA5PageWithItsTexts() {
        QFETCH(QString, phone);
        QFETCH(QString, title);
        booking_qr_poster::Content content{.espaceNom = "Salle Émeraude",
                                           .logoUrl = std::nullopt,
                                           .phone = phone.isEmpty() ? std::nullopt : std::optional(phone),
                                           .title = title,
                                           .url = kUrl};
        const PdfProbe pdf(poster(content));
        QCOMPARE(pdf.pages(), 1);
        QVERIFY2(pdf.info("Page size").contains("(A5)"), qPrintable(pdf.info("Page size")));
        // The size reads like "419.5 x 595.3 pts (A5)": split on spaces, item 0 is the width, item
        // 1 the "x" and item 2 the height.
        const QStringList size = pdf.info("Page size").split(' ');
        QVERIFY(size.at(0).toDouble() < size.at(2).toDouble()); // portrait
        const QString text = pdf.text();
        QFETCH(QString, pill);
        QVERIFY2(squeezed(text).contains(squeezed(pill)), qPrintable(text));
        QVERIFY(text.contains("Salle Émeraude"));
        QVERIFY(text.contains("Scannez & Réservez"));
        QVERIFY(text.contains("Propulsé par Tavik Event"));
        // Checked both ways: the sentence has to be there with a phone, and absent without one.
        QCOMPARE(text.contains("Sans internet ? Appelez le"), !phone.isEmpty());
        if (!phone.isEmpty())
            QVERIFY(text.contains(phone));
        QStringList faces;
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            faces << font.name;
        }
        // Sorted so that the comparison does not depend on the order in which the PDF lists its
        // fonts; a face listed twice counts once.
        faces.sort();
        faces.removeDuplicates();
        QCOMPARE(faces, (QStringList{"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}));
        // The code is read from the rendered page, as a camera would see it, and not from the
        // PDF's objects.
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdf.render(1, 150));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, kUrl);
        QCOMPARE(codes.first().level, "L");
        // No logo was given, so an empty list also shows that the QR code is drawn as shapes and
        // not placed as a picture.
        QVERIFY(pdf.images().isEmpty());
    }

    void theLogoOnlyWhenItCanBeRead_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("images");
        // An address that is refused before any download expects 0 requests; one that is fetched
        // and then found unusable expects 1.
        QTest::addColumn<int>("requests");
        QTest::newRow("a picture") << "/logo.png" << 1 << 1;
        QTest::newRow("404") << "/missing.png" << 0 << 1;
        QTest::newRow("empty body") << "/empty.png" << 0 << 1;
        QTest::newRow("not a picture") << "/notimage.png" << 0 << 1;
        QTest::newRow("not http") << "file:///etc/hostname" << 0 << 0;
        QTest::newRow("unreadable address") << "http://" << 0 << 0;
        QTest::newRow("blank") << "  " << 0 << 0;
    }
    void theLogoOnlyWhenItCanBeRead() {
        QFETCH(QString, address);
        const QString url = address.startsWith('/') ? logoUrl(address) : address;
        // Only requests made while this poster is built may count.
        f.backend().clearRequests();
        const PdfProbe pdf(
            poster({.espaceNom = "Salle Émeraude", .logoUrl = url, .phone = {}, .title = {}, .url = kUrl}));
        QFETCH(int, images);
        QCOMPARE(pdf.images().size(), images);
        QFETCH(int, requests);
        // Rows that do not name a backend route count "/never" instead, a path that nothing here
        // asks for.
        QCOMPARE(f.backend().count(address.startsWith('/') ? address : "/never"), requests);
        QVERIFY(pdf.text().contains("Salle Émeraude"));
        // value(0) yields a default item when no code was found, so a missing code fails the
        // comparison and does not read past the list's end.
        QCOMPARE(PdfProbe::decodeQr(pdf.render(1, 150)).value(0).text, kUrl);
    }

    void theFileNameKeepsSpacesAndStaysInItsFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("spaces kept") << "Salle Émeraude 2"
                                     << "reservation_Salle Émeraude 2.pdf";
        QTest::newRow("capitals") << "SALLE ÉMERAUDE 2"
                                  << "reservation_SALLE ÉMERAUDE 2.pdf";
        // Signs replaced: the name as given fingerprinted, so "A/B" and "A:B" stay apart.
        QTest::newRow("separators") << "../../etc/passwd"
                                    << "reservation_._._etc_passwd" +
                                           testenv::fileNameFingerprint("reservation_../../etc/passwd.pdf") +
                                           ".pdf";
        // Each refused sign becomes one underscore, so the neighbours ? and " leave two between C
        // and D.
        QTest::newRow("refused characters")
            << "A:B*C?\"D<E>F|G\\H"
            << "reservation_A_B_C__D_E_F_G_H" +
                   testenv::fileNameFingerprint("reservation_A:B*C?\"D<E>F|G\\H.pdf") + ".pdf";
    }
    void theFileNameKeepsSpacesAndStaysInItsFolder() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(booking_qr_poster::fileName(name), file);
        // By now file equals the name that was returned, so this holds for the real result.
        QVERIFY(!file.contains('/') && !file.contains(".."));
    }

    // A poster asked for before the branding has answered waits for it and
    // carries the logo.
    void theSheetSavesAndPrintsThePoster() {
        f.accounts().branding = QJsonObject{{"logoUrl", logoUrl("/logo.png")}};
        // Holds the branding back so that the click on "partager" comes while its answer is still
        // awaited.
        f.backend().delayNext(400, "/organization/branding");
        f.openShown(new QWidget);
        openBookingQrSheet(kUrl, "Salle Émeraude");
        auto* sheet = testenv::overlayOf<_BookingQrSheet>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLineEdit*>("titreAffiche")->text(), "Réservation en ligne");
        const QPixmap shown = sheet->findChild<QLabel*>("qrImage")->pixmap();
        QCOMPARE(PdfProbe::decodeQr(shown.toImage()).value(0).text, kUrl);

        QTest::keyClicks(sheet->findChild<QLineEdit*>("numero"), " 0700000000 ");
        QTest::mouseClick(sheet->findChild<QPushButton*>("partager"), Qt::LeftButton);
        QVERIFY(sheet->isBusy());
        QTRY_COMPARE(f.env.saveDialog->offered.size(), 1);
        // The sheet and the poster share a single branding read.
        QCOMPARE(f.backend().count("/organization/branding", "GET"), 1);
        f.grab("qr_sheet");
        QCOMPARE(f.env.saveDialog->offered.first(), "reservation_Salle Émeraude.pdf");
        // The dialog records the name before the sheet has finished, so the file is opened only
        // once the sheet is no longer busy.
        QTRY_VERIFY(!sheet->isBusy());
        const QDir folder(f.env.saveDialog->folder.path());
        QFile saved(folder.filePath("reservation_Salle Émeraude.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const PdfProbe pdf(saved.readAll());
        QVERIFY(pdf.text().contains("0700000000"));
        QCOMPARE(pdf.images().size(), 1); // the logo
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);

        // This button goes to the printer, where "partager" went through the save dialog.
        QTest::mouseClick(sheet->findChild<QPushButton*>("telecharger"), Qt::LeftButton);
        QTRY_COMPARE(f.env.printer->jobs.size(), 1);
        const PdfProbe printed(f.env.printer->jobs.first().pdf);
        QVERIFY(printed.text().contains("RÉSERVATION EN LIGNE") ||
                squeezed(printed.text()).contains("RÉSERVATIONENLIGNE"));
    }

    // The branding cannot be read: the poster goes out without a logo, and nothing is said.
    void unreadableBrandingLeavesTheLogoOut() {
        f.accounts().branding = QJsonObject{{"logoUrl", logoUrl("/logo.png")}};
        f.backend().failNext(500, "/organization/branding", -1);
        f.openShown(new QWidget);
        openBookingQrSheet(kUrl, "Salle Émeraude");
        auto* sheet = testenv::overlayOf<_BookingQrSheet>(f.nav());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("telecharger"), Qt::LeftButton);
        QTRY_COMPARE(f.env.printer->jobs.size(), 1);
        QVERIFY(PdfProbe(f.env.printer->jobs.first().pdf).images().isEmpty());
        // Waits for the work to end before checking for silence; a message could otherwise still
        // come after the check.
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(testenv::shownSnack(), QString());
    }

    void aFailedPrintSaysSoAndFreesTheSheet() {
        f.openShown(new QWidget);
        f.env.printer->failure = "Imprimante injoignable";
        openBookingQrSheet(kUrl, "Salle Émeraude");
        auto* sheet = testenv::overlayOf<_BookingQrSheet>(f.nav());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton*>("telecharger"), Qt::LeftButton);
        QTRY_COMPARE(testenv::shownSnack(), "Erreur : Imprimante injoignable");
        // After a failure the sheet has to be usable again, so that the host can try once more.
        QVERIFY(!sheet->isBusy());
        QVERIFY(sheet->findChild<QPushButton*>("telecharger")->isEnabled());
    }

    void eachOpeningStartsFromTheDefaultTitle() {
        f.openShown(new QWidget);
        openBookingQrSheet(kUrl, "Salle Émeraude");
        auto* sheet = testenv::overlayOf<_BookingQrSheet>(f.nav());
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>("titreAffiche")->setText("Autre");
        f.nav()->pop();
        // The first sheet has to be gone before the next opens; otherwise the lookup could find
        // the old one, still holding "Autre".
        QTRY_VERIFY(!f.nav()->currentOverlay());
        openBookingQrSheet(kUrl, "Salle Émeraude");
        sheet = testenv::overlayOf<_BookingQrSheet>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLineEdit*>("titreAffiche")->text(), "Réservation en ligne");
    }
};

// The class is declared in a source file, so its moc output is included right below; without it
// the build lacks the meta-object that QTest uses to find the slots.
QTEST_MAIN(TstBookingQrPoster)
#include "tst_booking_qr_poster.moc"
