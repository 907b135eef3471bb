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

    // Key events as platforms hand them over, one token each: "p" press, "r" release, then the key
    // ("1"-"9", "0" top row; "b" Backspace; "e" Enter), "@" its event time in ms, and "*" when the
    // platform marked it as a repeat; "q"/"x" press and release a digit without a scan code (a
    // synthetic event). A held key must type once however its repeats arrive; every physical press
    // types, however fast.
    void heldKeysTypeOnce_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("checks");
        QTest::newRow("one tap") << u"p1@0 r1@90"_qs << u"1"_qs << 0;
        QTest::newRow("two taps") << u"p1@0 r1@90 p1@200 r1@290"_qs << u"11"_qs << 0;
        QTest::newRow("fast double tap") << u"p1@0 r1@40 p1@60 r1@100"_qs << u"11"_qs << 0;
        QTest::newRow("X repeats paired and marked")
            << u"p1@0 r1@660* p1@660* r1@700* p1@700* r1@900"_qs << u"1"_qs << 0;
        QTest::newRow("X repeats as plain release and press")
            << u"p1@0 r1@660 p1@660 r1@700 p1@700 r1@740 p1@740 r1@780 p1@780 r1@900"_qs << u"1"_qs << 0;
        QTest::newRow("X repeats, press a few ms after its release")
            << u"p1@0 r1@660 p1@663 r1@700 p1@708 r1@900"_qs << u"1"_qs << 0;
        QTest::newRow("release and press at the bound") << u"p1@0 r1@100 p1@110"_qs << u"1"_qs << 0;
        QTest::newRow("release and press past the bound") << u"p1@0 r1@100 p1@111"_qs << u"11"_qs << 0;
        QTest::newRow("repeats as presses without release, not marked")
            << u"p1@0 p1@660 p1@700 p1@740 p1@780 r1@800"_qs << u"1"_qs << 0;
        QTest::newRow("repeats as marked presses (Windows)")
            << u"p1@0 p1@500* p1@533* p1@566* r1@600"_qs << u"1"_qs << 0;
        QTest::newRow("a held key typed again after its release")
            << u"p1@0 r1@660 p1@660 r1@900 p1@1000 r1@1050"_qs << u"11"_qs << 0;
        QTest::newRow("two keys rolled over") << u"p1@0 p2@30 r1@60 r2@90"_qs << u"12"_qs << 0;
        QTest::newRow("another key pressed as the first is released")
            << u"p1@0 r1@100 p2@100 r2@150"_qs << u"12"_qs << 0;
        QTest::newRow("a held key's repeats while another is tapped")
            << u"p1@0 p2@100 r2@150 r1@660 p1@660 p2@700"_qs << u"122"_qs << 0;
        QTest::newRow("four digits held in turn, one check")
            << u"p1@0 r1@660 p1@660 r1@900 p2@1000 r2@1660 p2@1660 r2@1700 p2@1700 r2@1900 "
               u"p3@2000 r3@2100 p4@2200 r4@2860 p4@2860 r4@2900 p4@2900 r4@3000"_qs
            << QString() << 1;
        QTest::newRow("Backspace held clears")
            << u"p1@0 r1@50 p2@100 r2@150 pb@200 rb@700 pb@700 rb@740 pb@740"_qs << QString() << 0;
        QTest::newRow("Enter held checks once")
            << u"p1@0 r1@50 pe@100 p2@300 r2@350 re@600 pe@600 re@640 pe@640 re@800"_qs << u"2"_qs << 1;
        QTest::newRow("no scan code: taps") << u"q1@0 x1@0 q1@0 x1@0 q1@0 x1@0"_qs << u"111"_qs << 0;
        QTest::newRow("no scan code: marked repeats") << u"q1@0 q1@0* q1@0* x1@0"_qs << u"1"_qs << 0;
    }
    void heldKeysTypeOnce() {
        QFETCH(QString, events);
        QFETCH(QString, digits);
        QFETCH(int, checks);
        int checked = 0;
        PinPad pad([&checked](const QString&) { return ++checked, false; }, u"Code incorrect"_qs);
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        for (const QString& token : events.split(u' ')) {
            const QChar kind = token[0], name = token[1];
            const bool repeat = token.endsWith(u'*');
            const quint64 time = token.mid(3, token.size() - 3 - (repeat ? 1 : 0)).toULongLong();
            int key = Qt::Key_0 + name.digitValue();
            QString text(name);
            // xkb keycodes: the top row's 1 to 0 are 10 to 19, Backspace 22, Return 36.
            quint32 scanCode = name == u'0' ? 19 : 9 + name.digitValue();
            if (name == u'b') {
                key = Qt::Key_Backspace;
                text = u"\b"_qs;
                scanCode = 22;
            } else if (name == u'e') {
                key = Qt::Key_Return;
                text = u"\r"_qs;
                scanCode = 36;
            }
            if (kind == u'q' || kind == u'x')
                scanCode = 0;
            const bool press = kind == u'p' || kind == u'q';
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, scanCode, 0,
                            0, text, repeat);
            event.setTimestamp(time);
            QApplication::sendEvent(&pad, &event);
        }
        QCOMPARE(pad.digits(), digits);
        QCOMPARE(checked, checks);
        QVERIFY(!pad.throttled());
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

    // The cashier holds "1" and the keyboard goes elsewhere (another window, a popup): the release
    // goes there, unseen. Back on the pad, each later tap of "1" is a new press and types.
    void keyReleasedElsewhere_data() {
        QTest::addColumn<int>("leaves");
        QTest::newRow("focus out") << int(QEvent::FocusOut);
        QTest::newRow("window deactivated") << int(QEvent::WindowDeactivate);
    }
    void keyReleasedElsewhere() {
        QFETCH(int, leaves);
        PinPad pad([](const QString&) { return false; }, u"Code incorrect"_qs);
        QWidget elsewhere;
        pad.show();
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        auto key = [](QWidget* to, QEvent::Type type, quint64 time) {
            QKeyEvent event(type, Qt::Key_1, Qt::NoModifier, 10, 0, 0, u"1"_qs);
            event.setTimestamp(time);
            QApplication::sendEvent(to, &event);
        };
        key(&pad, QEvent::KeyPress, 1000);
        if (leaves == QEvent::FocusOut) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&pad, &out);
        } else {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&pad, &deactivate);
        }
        key(&elsewhere, QEvent::KeyRelease, 1200);
        key(&pad, QEvent::KeyPress, 6000);
        key(&pad, QEvent::KeyRelease, 6080);
        QCOMPARE(pad.digits(), u"11"_qs);
        key(&pad, QEvent::KeyPress, 7000);
        key(&pad, QEvent::KeyRelease, 7080);
        QCOMPARE(pad.digits(), u"111"_qs);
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
