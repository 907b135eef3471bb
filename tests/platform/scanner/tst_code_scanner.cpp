/*
 * Checks the ways a code gets into the program: pictures given to the frame decoder, keys typed by
 * a hand-held scanner and gathered by KeyboardWedge, and scanner objects made by the platform
 * factory. The pictures are drawn by the application's own QR encoder, so no image files are
 * needed. The wedge tests send key events to the focused widget and compare the codes signalled;
 * most of them set the event times themselves instead of waiting. The factory is shared by the
 * process, so tests that depend on it set it first.
 */
#include "platform/scanner/code_scanner.h"
#include "platform/scanner/fake_scanner.h"
#include "platform/scanner/frame_decoder.h"
#include "platform/scanner/keyboard_wedge.h"
#include "support/test_wait.h"
#include "ui/documents/qr_code.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <utility>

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
        // Here the code covers only part of a 640 x 480 picture, so the decoder has to find it
        // first.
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
            // Painting has to be finished before the frame is shared with another QImage.
            p.end();
            qr = frame;
        }
        // The whole list is compared, so reading the same code twice would fail as well.
        QCOMPARE(frame_decoder::decode(qr), QStringList{text});
    }

    void emptyFramesGiveNothing() {
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(frame_decoder::decode(blank).isEmpty());
        // A null image has no pixels at all, unlike the white one above, and must also give an
        // empty list.
        QVERIFY(frame_decoder::decode(QImage()).isEmpty());
    }

    // A hand-held scanner types the code and Enter; text fields keep their keys.
    void usbScannerTypesCodes() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testenv::waitTimeout()));
        // Moves the focus off the line edit, so the keys reach the window as they would on a page
        // with no field in use.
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
        // The same text was typed before start(), so a wedge that had kept those keys would not
        // give this exact text.
        QCOMPARE(codes[0][0].toString(), u"PERS_r1_42"_s);
        QTest::keyClick(&window, Qt::Key_Enter);
        QCOMPARE(codes.size(), 1); // Enter alone is no code

        field->setFocus();
        QTest::keyClicks(field, u"Awa"_s);
        QTest::keyClick(field, Qt::Key_Return);
        // Both halves count: the field received every letter, and the Return that followed in it
        // gave no code.
        QCOMPARE(field->text(), u"Awa"_s);
        QCOMPARE(codes.size(), 1);
        wedge.stop();
    }

    // A scanner types a whole code within milliseconds: keys a person typed
    // before (outside a field), keys cut off by a pause, a focus change or
    // Escape never join the code. Each step: "+<ms> <keys>" typed 1 ms apart
    // after a pause of <ms>, "esc", "focus", "\n" for Return, "⌤" for the
    // keypad's Enter, "␊" for a line feed as a tool types it and "^" for
    // Ctrl+J (a line feed).
    void usbScannerCodeIsOneRun_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("a scanned code") << QStringList{"+0 PREST_r1_5\n"} << QStringList{"PREST_r1_5"};
        QTest::newRow("typed six seconds before")
            << QStringList{"+0 o", "+150 k", "+6000 PREST_r1_5\n"} << QStringList{"PREST_r1_5"};
        // With the row below it, this fixes the limit: after a pause of 101 ms the earlier keys
        // are dropped, after 100 ms they still belong to the code.
        QTest::newRow("just over the pause")
            << QStringList{"+0 ok", "+101 PREST_r1_5\n"} << QStringList{"PREST_r1_5"};
        QTest::newRow("within the pause")
            << QStringList{"+0 PREST_", "+100 r1_5\n"} << QStringList{"PREST_r1_5"};
        // The pause also applies to the closing key: the run has expired when Enter comes, so
        // nothing is read, not even late.
        QTest::newRow("Enter after a pause reads nothing")
            << QStringList{"+0 PREST_r1_5", "+500 \n"} << QStringList{};
        QTest::newRow("Escape") << QStringList{"+0 ok", "+0 esc", "+0 PREST_r1_5\n"}
                                << QStringList{"PREST_r1_5"};
        QTest::newRow("focus change")
            << QStringList{"+0 ok", "+0 focus", "+0 PREST_r1_5\n"} << QStringList{"PREST_r1_5"};
        QTest::newRow("two codes") << QStringList{"+0 TAVIK-1\n", "+0 TAVIK-2\n"}
                                   << QStringList{"TAVIK-1", "TAVIK-2"};
        QTest::newRow("ended by the keypad's Enter")
            << QStringList{"+0 PREST_r1_5⌤"} << QStringList{"PREST_r1_5"};
        // Two codes in a row show that a line feed ends the first one and leaves nothing behind to
        // join the second.
        QTest::newRow("ended by a line feed")
            << QStringList{"+0 PREST_r1_5␊", "+0 TAVIK-2␊"} << QStringList{"PREST_r1_5", "TAVIK-2"};
        QTest::newRow("ended by Ctrl+J") << QStringList{"+0 PREST_r1_5^"} << QStringList{"PREST_r1_5"};
        QTest::newRow("a line feed alone is no code") << QStringList{"+0 ␊"} << QStringList{};
    }
    void usbScannerCodeIsOneRun() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, codes);
        QWidget window;
        // Buttons take the focus but no text, so the wedge may read the keys. Two are needed to
        // have somewhere to move the focus.
        auto* first = new QPushButton(u"a"_s, &window);
        auto* second = new QPushButton(u"b"_s, &window);
        second->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        KeyboardWedge wedge;
        wedge.start();
        QSignalSpy read(&wedge, &KeyboardWedge::code);
        // Key times as the platform gives them, far from 0.
        quint64 at = 1'000'000;
        // The pause before the next key. It serves once: press() takes it and puts back 1, so
        // "+101 PR" puts P 101 ms after the previous key and R 1 ms after P.
        quint64 gap = 1;
        const auto press = [&](int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
            at += std::exchange(gap, 1);
            QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
            // The time is carried by the event, so a pause of six seconds costs the test nothing.
            event.setTimestamp(at);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        };
        for (const QString& step : steps) {
            const qsizetype space = step.indexOf(u' ');
            // For "+101 PREST_r1_5\n" the space is at 4, so the three characters from 1 give 101
            // and the keys start at 5. "+0" is raised to 1, so the times always increase.
            gap = std::max<quint64>(1, step.mid(1, space - 1).toULongLong());
            const QString keys = step.mid(space + 1);
            if (keys == u"esc"_s) {
                press(Qt::Key_Escape, QString());
                continue;
            }
            // Sends no key, so its pause is never used: the next step sets its own.
            if (keys == u"focus"_s) {
                (QApplication::focusWidget() == first ? second : first)->setFocus();
                continue;
            }
            // Each ending key has its own form: Return and the keypad's Enter carry a carriage
            // return, the other two a line feed, one of them with no known key. Ordinary
            // characters also come without a key, so the wedge has to go by their text.
            for (const QChar c : keys) {
                if (c == u'\n')
                    press(Qt::Key_Return, u"\r"_s);
                else if (c == u'⌤')
                    press(Qt::Key_Enter, u"\r"_s, Qt::KeypadModifier);
                else if (c == u'␊')
                    press(Qt::Key_unknown, u"\n"_s);
                else if (c == u'^')
                    press(Qt::Key_J, u"\n"_s, Qt::ControlModifier);
                else
                    press(Qt::Key_unknown, QString(c));
            }
        }
        QStringList got;
        for (const QList<QVariant>& signal : std::as_const(read))
            got << signal[0].toString();
        // Compares number, order and text together, so an extra code fails as surely as a missing
        // one.
        QCOMPARE(got, codes);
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
        // Null brings back the platform's own scanner; otherwise the fake would remain for
        // whatever calls createScanner next.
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
        // The scanner counts as running even after a failed start, until stop() is called.
        QVERIFY(scanner->isRunning());
        // Looked at straight after start(), without waiting for events, so only a failure
        // signalled during that call is seen; without one the test is skipped.
        if (failed.isEmpty())
            QSKIP("this machine has a camera");
        QVERIFY(scanner->startError().has_value());
        scanner->stop();
        QVERIFY(!scanner->isRunning());
    }
};

// The widgets, focus and key events above need a full QApplication, which this macro creates.
QTEST_MAIN(TstCodeScanner)
#include "tst_code_scanner.moc"
