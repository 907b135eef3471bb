#include "features/pos/pin_pad.h"
#include "features/pos/pos_models.h"
#include "features/pos/pos_storage.h"
#include "features/pos/screens/pos_home_screen.h"
#include "features/pos/screens/serveur_pin_sheet.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// A value typed or pasted into a field of a fixed form is kept as it is, or
// refused under its field: never accepted as something the rest of the
// program cannot match again.

class TstTypedValuesKept : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    SheetScaffold* shownSheet() const { return qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()); }

private slots:
    void init() {
        f.start();
        f.env.preferences->setBool(u"pos_sync_historique_migre"_s, true);
        f.backend().setCollection(u"/event/finance/transactions"_s, {});
        PinPad::reset();
    }
    void cleanup() { f.stop(); }

    // A waiter's code is exactly four digits, the four the pin pad can type.
    // One pasted from a note with a line's end ("1234" and a line feed) is no
    // four-digit code: it is kept whole in the field and refused under it, as
    // "12345" is. Were it kept, the waiter's code would hold the line's end,
    // which no press of the pad's keys ever gives again. Typed, the line's end
    // is a key that puts nothing in the field.
    void waiterCodeWithALineEndIsRefused_data() {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held"); // what the field holds then
        const QStringList texts{u"1234\n"_s, u"\n1234"_s, u"12\r34"_s, u"1234\r\n"_s, u"0000\n"_s};
        for (const QString& text : texts) {
            QString shown = text;
            shown.replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);
            QString typed = text;
            typed.remove(u'\n').remove(u'\r');
            QTest::addRow("typed %s", qPrintable(shown)) << false << text << typed;
            QTest::addRow("pasted %s", qPrintable(shown)) << true << text << text;
        }
    }
    void waiterCodeWithALineEndIsRefused() {
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, held);
        auto* screen = f.open(new PosHomeScreen);
        f.show();
        QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouterServeur"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nomServeur"_s), u"Awa"_s);
        auto* pin = sheet->findChild<QLineEdit*>(u"pinServeur"_s);
        pin->setFocus();
        if (pasted) {
            QApplication::clipboard()->setText(text);
            QTest::keySequence(pin, QKeySequence::Paste);
        } else {
            // A line's end typed is the Return key.
            for (const QChar c : text) {
                if (c == u'\n' || c == u'\r')
                    QTest::keyClick(pin, Qt::Key_Return);
                else
                    QTest::keyClick(pin, c.toLatin1());
            }
        }
        QCOMPARE(pin->text(), held);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
        const QList<Serveur> stored = pos_models::loadServeurs();
        const bool fourDigits = held.size() == 4 && std::all_of(held.cbegin(), held.cend(), [](QChar c) {
                                    return c >= u'0' && c <= u'9';
                                });
        if (fourDigits) {
            QTRY_VERIFY(shownSheet() != sheet);
            QCOMPARE(stored.size(), 1);
            QVERIFY(stored.first().verifierPin(held));
            return;
        }
        // Nothing kept that the pad could not give again.
        QCOMPARE(stored.size(), 0);
        QVERIFY2(shownSheet() == sheet, "the sheet closed on a code that is not four digits");
        auto* line = sheet->findChild<QLabel*>(u"pinServeurErreur"_s);
        QVERIFY(line && line->isVisibleTo(sheet) && !line->text().isEmpty());
        sheet->close();
    }
};

QTEST_MAIN(TstTypedValuesKept)
#include "tst_typed_values_kept.moc"
