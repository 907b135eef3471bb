#include "features/pos/pin_pad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

// Keys as a cashier's keyboard gives them, and the wait after five wrong PINs
// when more than one pad exists.
class TstPinPadKeys : public QObject {
    Q_OBJECT

    static void press(QWidget* pad, int key, const QString& text, quint32 scanCode, bool repeat = false,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, repeat);
        QApplication::sendEvent(pad, &event);
    }

private slots:
    void init() { PinPad::reset(); }
    void cleanup() { PinPad::reset(); }

    // Caps Lock on a Linux French AZERTY keyboard gives the top row's accented letters in capitals
    // (É, È, Ç, À) while "&", "\"", "'", "(", "-", "_" stay: a PIN with a 2, 7, 9 or 0 cannot be typed.
    void capsLockAzerty_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<QString>("digit");
        QTest::newRow("É") << int(Qt::Key_Eacute) << u"É"_qs << 11 << u"2"_qs;
        QTest::newRow("È") << int(Qt::Key_Egrave) << u"È"_qs << 16 << u"7"_qs;
        QTest::newRow("Ç") << int(Qt::Key_Ccedilla) << u"Ç"_qs << 18 << u"9"_qs;
        QTest::newRow("À") << int(Qt::Key_Agrave) << u"À"_qs << 19 << u"0"_qs;
    }
    void capsLockAzerty() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, scanCode);
        QFETCH(QString, digit);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, quint32(scanCode), 0, 0, text);
        const std::optional<QChar> typed = PinPad::digitOf(event, PinPad::ScanCodes::Xkb);
        // Stays failing: the top row's Caps Lock capitals are not read as digits yet (a layout change of its
        // own).
        QEXPECT_FAIL("", "Caps Lock's capital of an AZERTY top-row letter types nothing", Continue);
        QCOMPARE(typed ? QString(*typed) : QString(), digit);
    }

    // A key held down repeats: were each repeat a digit, holding "1" would run 1111 five times and
    // make the pad wait without the user having typed a PIN. Only the first press types.
    void heldKeyRepeats() {
        int checks = 0;
        PinPad pad([&checks](const QString&) { return ++checks, false; }, u"Code incorrect"_qs);
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        press(&pad, Qt::Key_1, u"1"_qs, 10);
        for (int i = 0; i < 30; ++i)
            press(&pad, Qt::Key_1, u"1"_qs, 10, true);
        QCOMPARE(checks, 0);
        QVERIFY(!pad.throttled());
        QCOMPARE(pad.digits(), u"1"_qs);
    }

    // Five wrong PINs on one pad make every pad wait, the one already open too.
    void waitHoldsOnAPadOpenBefore() {
        int checksB = 0;
        PinPad a([](const QString&) { return false; }, u"Code incorrect"_qs);
        PinPad b([&checksB](const QString&) { return ++checksB, false; }, u"Code incorrect"_qs);
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        for (int i = 0; i < PinPad::kFreeTries; ++i)
            for (const QString& d : {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs})
                a.appendDigit(d);
        QVERIFY(a.throttled());
        for (const QString& d : {u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs})
            b.appendDigit(d);
        // Its first digit redraws it, and it waits from then on: no PIN is checked during the wait.
        QCOMPARE(checksB, 0);
        QVERIFY(b.throttled());
    }
    // Keys that must type nothing on the pad (xkb scan codes), whatever they carry.
    void typesNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scanCode");
        const int none = Qt::NoModifier;
        QTest::newRow("AltGr+à @") << int(Qt::Key_At) << none << u"@"_qs << 19;
        QTest::newRow("AltGr+à @, group switch")
            << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << u"@"_qs << 19;
        QTest::newRow("AltGr+- |") << int(Qt::Key_Bar) << none << u"|"_qs << 15;
        QTest::newRow("AltGr+è dead grave") << int(Qt::Key_Dead_Grave) << none << QString() << 16;
        QTest::newRow("dead circumflex") << int(Qt::Key_Dead_Circumflex) << none << QString() << 34;
        QTest::newRow("Ctrl+& (Ctrl+1 shortcut)")
            << int(Qt::Key_Ampersand) << int(Qt::ControlModifier) << u"&"_qs << 10;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << u"1"_qs << 10;
        QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << u"1"_qs << 10;
        QTest::newRow("two characters") << int(Qt::Key_Ampersand) << none << u"&&"_qs << 10;
        QTest::newRow("keypad with NumLock off")
            << int(Qt::Key_End) << int(Qt::KeypadModifier) << QString() << 87;
        QTest::newRow("synthetic &, no scan code") << int(Qt::Key_Ampersand) << none << u"&"_qs << 0;
        QTest::newRow("synthetic é, no scan code") << int(Qt::Key_Eacute) << none << u"é"_qs << 0;
    }
    void typesNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, scanCode);
        PinPad pad([](const QString&) { return false; }, u"Code incorrect"_qs);
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0, 0,
                        text);
        QApplication::sendEvent(&pad, &event);
        QCOMPARE(pad.digits(), QString());
    }
};

QTEST_MAIN(TstPinPadKeys)
#include "tst_pin_pad_keys.moc"
