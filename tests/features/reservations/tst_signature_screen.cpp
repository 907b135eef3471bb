/*
 * Walks through signing a contract with simulated mouse strokes: the reservation page opens the
 * signature page, validating turns the strokes into a PNG, and a sheet offers the contract as a
 * PDF. The validate button is enabled only while the pad holds a stroke. One test goes through the
 * launcher, which first reads the owner's name; the others push the page directly with a record of
 * their own. There is no shared init, so each test must start the fixture itself, while cleanup
 * stops it.
 */
#include "detail_fixture.h"
#include "features/reservations/screens/signature_screen.h"
#include "support/pdf_probe.h"
#include "ui/kit/form_widgets.h"
#include "ui/widgets/signature_pad.h"

class TstSignatureScreen : public QObject {
    Q_OBJECT

    DetailFixture f;

    // Draws one stroke from a quarter of the width at mid-height: ten moves of 12 pixels to the
    // right, with the height offset going 8, 16, 0 and round again. The tenth move lands on (120,
    // 8), where the button is released. The pad must be wider than 160 pixels for the stroke to
    // end inside it.
    static void stroke(SignaturePad* pad) {
        const QPoint from(pad->width() / 4, pad->height() / 2);
        QTest::mousePress(pad, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(pad, from + QPoint(i * 12, (i % 3) * 8));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, from + QPoint(120, 8));
    }
    // Null while another kind of page is on top, so it also tells whether the signature page is
    // open.
    SignatureScreen* current() const { return qobject_cast<SignatureScreen*>(f.nav()->currentPage()); }

private slots:
    void cleanup() { f.stop(); }

    void signedContractFromTheInfosTab_data() {
        QTest::addColumn<bool>("meFails");
        QTest::newRow("owner known") << false;
        QTest::newRow("owner unreachable") << true;
    }
    void signedContractFromTheInfosTab() {
        QFETCH(bool, meFails);
        f.start();
        f.accounts().meAnswer["nom"] = "Kouassi Immobilier";
        ReservationDetailScreen* detail = f.openDetail();
        LOADED(detail);
        if (meFails)
            f.backend().dropNext("/auth/me");
        // The delay leaves time to see the launcher busy and to tap it again before the name has
        // been read.
        f.backend().delayNext(150, "/auth/me");
        auto* launcher = detail->findChild<SignatureScreenLauncher*>("signature");
        f.tap(launcher->tile());
        QVERIFY(launcher->isBusy());
        f.tap(launcher->tile()); // a second tap while the name is read opens nothing more
        QTRY_VERIFY(current());
        QVERIFY(!launcher->isBusy());
        // The reservation page and one signature page: the second tap added none.
        QCOMPARE(f.nav()->depth(), 2);
        SignatureScreen* screen = current();
        QCOMPARE(screen->findChild<QLabel*>("signataire")->text(), QStringLiteral("Awa Koné"));
        QCOMPARE(screen->findChild<QLabel*>("evenement")->text(), QStringLiteral("Mariage Koné"));
        QVERIFY(screen->pad()->isEmpty());
        QVERIFY(!screen->validateButton()->isEnabled());
        if (!meFails)
            f.grab(screen, "signature-empty");

        stroke(screen->pad());
        QVERIFY(!screen->pad()->isEmpty());
        QVERIFY(screen->validateButton()->isEnabled());
        QTest::mouseClick(screen->findChild<QPushButton*>("effacer"), Qt::LeftButton);
        QVERIFY(screen->pad()->isEmpty());
        // Clearing has to disable the button again, or an empty signature could be validated.
        QVERIFY(!screen->validateButton()->isEnabled());
        stroke(screen->pad());
        if (!meFails) {
            f.grab(screen, "signature-signed");
            // Narrowed after the stroke was drawn, so the picture shows an existing signature in a
            // smaller page.
            f.nav()->resize(420, 700);
            f.grab(screen, "signature-narrow");
        }

        QTest::mouseClick(screen->validateButton(), Qt::LeftButton);
        QTRY_VERIFY(f.sheet());
        // The signature page is already closed when the sheet shows, and the reservation is on top
        // again.
        QCOMPARE(f.nav()->currentPage(), detail);
        _ResaExportSheet* sheet = f.sheet();
        QCOMPARE(sheet->title(), QStringLiteral("Contrat signé"));
        QCOMPARE(sheet->findChild<QLabel*>("fichier")->text(),
                 QStringLiteral("contrat_signe_krv-2025-0042.pdf"));
        // The PDF is produced after the sheet opens, so its bytes are read only once it is ready.
        QTRY_COMPARE(sheet->document()->state(), DocumentExport::State::Ready);
        const PdfProbe pdf(sheet->document()->bytes());
        QCOMPARE(pdf.images().size(), 1); // the signature
        // An owner who cannot be read does not block signing: the contract then says
        // "Propriétaire".
        QVERIFY(pdf.text().contains(meFails ? "Propriétaire" : "Kouassi Immobilier"));

        // Saved where the user chooses.
        f.tap(sheet->findChild<ActionTile*>("partager"));
        QCOMPARE(f.env.saveDialog->offered, QStringList{"contrat_signe_krv-2025-0042.pdf"});
        QVERIFY(QFile::exists(f.env.saveDialog->folder.filePath("contrat_signe_krv-2025-0042.pdf")));
        // Signing and saving post nothing to the reservations.
        QCOMPARE(f.issuedCount("/event/reservations", "POST"), 0);
    }

    // A laptop's 600-pixel screen: the page fits, the pad gives up height before
    // the button leaves the window, and leaving gives the window its minimum back.
    void fitsAShortWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("signer");
        QTest::newRow("1024x600") << QSize(1024, 600) << "Awa Koné";
        // A word without a break cannot wrap, so a label that insisted on its full width would
        // push the window past 860 pixels.
        QTest::newRow("860x600, a name of one long word")
            << QSize(860, 600) << QString(300, QLatin1Char('W'));
        QTest::newRow("1366x768") << QSize(1366, 768) << "Awa Koné";
    }
    void fitsAShortWindow() {
        QFETCH(QSize, size);
        QFETCH(QString, signer);
        f.start();
        QWidget* window = f.nav()->window();
        ReservationDetailScreen* detail = f.openDetail();
        LOADED(detail);
        // Lets pending layout work finish, so that the minimum read next is a settled one.
        QCoreApplication::processEvents();
        const int before = window->minimumHeight();

        QJsonObject record = DetailFixture::full();
        record["client"] = QJsonObject{{"nom", signer}};
        auto* screen = new SignatureScreen(record, "Propriétaire");
        f.nav()->push(screen);
        QTRY_VERIFY(screen->isVisible());
        QCoreApplication::processEvents();
        // The same limit for each row, even the 768-pixel one, as the minimum must fit the
        // shortest screen whatever the current size.
        QVERIFY2(window->minimumHeight() <= 600, qPrintable(QString::number(window->minimumHeight())));
        QVERIFY2(window->minimumWidth() <= size.width(), qPrintable(QString::number(window->minimumWidth())));
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        // Moved into window coordinates, since the button's own position is relative to its
        // parent.
        const QRect button(screen->validateButton()->mapTo(window, QPoint()),
                           screen->validateButton()->size());
        QVERIFY(window->rect().contains(button));

        // At the smallest window the pad still takes a stroke, and a single tap.
        window->resize(size.width(), window->minimumHeight());
        QTRY_COMPARE(window->height(), window->minimumHeight());
        QVERIFY(window->rect().contains(
            QRect(screen->validateButton()->mapTo(window, QPoint()), screen->validateButton()->size())));
        QVERIFY(screen->pad()->height() >= SignaturePad::kMinimumHeight);
        stroke(screen->pad());
        QCOMPARE(screen->pad()->strokes().size(), 1);
        // The stroke is 120 pixels wide; the check allows a little loss at its ends.
        QVERIFY(screen->pad()->strokes().first().boundingRect().width() >= 100);
        // A press and release without movement must count as a stroke of its own, which makes two.
        QTest::mouseClick(screen->pad(), Qt::LeftButton, {}, screen->pad()->rect().center());
        QCOMPARE(screen->pad()->strokes().size(), 2);
        QVERIFY(screen->validateButton()->isEnabled());

        QVERIFY(f.nav()->close(screen));
        QTRY_COMPARE(window->minimumHeight(), before);
    }

    void onSignedReceivesThePngBeforeTheSheet_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("full") << DetailFixture::full() << "Awa Koné"
                              << "contrat_signe_krv-2025-0042.pdf";
        QTest::newRow("no reference, no client") << QJsonObject{{"id", "q1"}, {"montantTotal", 1000}} << "—"
                                                 << "contrat_signe_resa.pdf";
        QTest::newRow("hostile name")
            << QJsonObject{{"client", QJsonObject{{"nom", "<img src=/etc/x.png><b>X</b>"}}}}
            << "<img src=/etc/x.png><b>X</b>"
            << "contrat_signe_resa.pdf";
    }
    void onSignedReceivesThePngBeforeTheSheet() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, signer);
        QFETCH(QString, fileName);
        f.start();
        QByteArray received;
        // Starts as true, so the check below cannot pass unless the callback has run and found no
        // sheet.
        bool sheetOpenAtCall = true;
        auto* screen = new SignatureScreen(record, "Propriétaire", [&](const QByteArray& png) {
            received = png;
            sheetOpenAtCall = f.sheet() != nullptr;
        });
        f.nav()->push(screen);
        QTRY_VERIFY(screen->isVisible());
        auto* name = screen->findChild<QLabel*>("signataire");
        QCOMPARE(name->text(), signer);
        // text() returns the same string in either format, so only this check shows that the
        // markup is not rendered.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        stroke(screen->pad());
        QTest::mouseClick(screen->validateButton(), Qt::LeftButton);
        // Checked with no wait: the callback has to run during the click.
        QVERIFY(!received.isEmpty());
        QVERIFY(!sheetOpenAtCall);
        // Bytes that are not a readable PNG give a null image of width 0, so this catches them
        // too.
        QVERIFY(QImage::fromData(received, "PNG").width() > 100);
        QTRY_VERIFY(f.sheet());
        QCOMPARE(f.sheet()->findChild<QLabel*>("fichier")->text(), fileName);
    }
};

QTEST_MAIN(TstSignatureScreen)
#include "tst_signature_screen.moc"
