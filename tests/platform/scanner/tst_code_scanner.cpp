#include "platform/scanner/code_scanner.h"
#include "platform/scanner/fake_scanner.h"
#include "platform/scanner/frame_decoder.h"
#include "platform/scanner/keyboard_wedge.h"
#include "support/test_wait.h"
#include "ui/documents/qr_code.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class TstCodeScanner : public QObject {
    Q_OBJECT

private slots:
    // A QR drawn by libqrencode, as a camera would see it, read by the frame decoder.
    void decodesADrawnQrCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modulePixels");
        QTest::addColumn<bool>("onGrey");
        QTest::newRow("staff code") << "PERS_abc_def_17_17340000000001234" << 6 << false;
        QTest::newRow("accents, small") << "PREST_r1_Son Et Lumière" << 3 << false;
        QTest::newRow("inside a larger grey picture") << "TAVIK-42" << 5 << true;
    }
    void decodesADrawnQrCode() {
        QFETCH(QString, text);
        QFETCH(int, modulePixels);
        QFETCH(bool, onGrey);
        QImage qr = QrCode::encode(text.toUtf8(), QrCode::Level::M).image(modulePixels);
        if (onGrey) {
            QImage frame(640, 480, QImage::Format_RGB32);
            frame.fill(QColor(90, 90, 90));
            QPainter p(&frame);
            p.drawImage(200, 100, qr);
            p.end();
            qr = frame;
        }
        QCOMPARE(frame_decoder::decode(qr), QStringList{text});
    }

    void emptyFramesGiveNothing() {
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(frame_decoder::decode(blank).isEmpty());
        QVERIFY(frame_decoder::decode(QImage()).isEmpty());
    }

    // A hand-held scanner types the code and Enter; text fields keep their keys.
    void usbScannerTypesCodes() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testenv::waitTimeout()));
        window.setFocus();
        KeyboardWedge wedge;
        QSignalSpy codes(&wedge, &KeyboardWedge::code);
        QTest::keyClicks(&window, u"PERS_r1_42"_s);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(codes.isEmpty()); // not started
        wedge.start();
        QTest::keyClicks(&window, u"PERS_r1_42"_s);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes[0][0].toString(), u"PERS_r1_42"_s);
        QTest::keyClick(&window, Qt::Key_Enter);
        QCOMPARE(codes.size(), 1); // Enter alone is no code

        field->setFocus();
        QTest::keyClicks(field, u"Awa"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), u"Awa"_s);
        QCOMPARE(codes.size(), 1);
        wedge.stop();
    }

    void factoryGivesTheInstalledScanner() {
        platform::setScannerFactory([](QObject* parent) { return std::make_unique<FakeScanner>(parent); });
        auto scanner = platform::createScanner();
        QVERIFY(qobject_cast<FakeScanner*>(scanner.get()));
        QSignalSpy torch(scanner.get(), &CodeScanner::torchChanged);
        scanner->toggleTorch();
        QVERIFY(scanner->torchOn());
        QCOMPARE(torch.size(), 1);
        platform::setScannerFactory(nullptr);
        auto desktop = platform::createScanner();
        QVERIFY(!qobject_cast<FakeScanner*>(desktop.get()));
    }

    // Without a camera the start fails without a message of its own.
    void desktopScannerWithoutCamera() {
        platform::setScannerFactory(nullptr);
        auto scanner = platform::createScanner();
        QSignalSpy failed(scanner.get(), &CodeScanner::startFailed);
        scanner->start();
        QVERIFY(scanner->isRunning());
        if (failed.isEmpty())
            QSKIP("this machine has a camera");
        QVERIFY(scanner->startError().has_value());
        scanner->stop();
        QVERIFY(!scanner->isRunning());
    }
};

QTEST_MAIN(TstCodeScanner)
#include "tst_code_scanner.moc"
