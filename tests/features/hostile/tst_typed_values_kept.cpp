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
    // One pasted from a note with its line's end ("1234" and a line feed) is
    // no four-digit code: it is refused under its field, as "12345" is. Were
    // it kept, the waiter's code would be the five characters, which no
    // press of the pad's keys ever gives again.
    void waiterCodePastedWithItsLineEndIsRefused_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("1234 and a line feed") << u"1234\n"_s;
        QTest::newRow("0000 and a line feed") << u"0000\n"_s;
    }
    void waiterCodePastedWithItsLineEndIsRefused() {
        QFETCH(QString, pasted);
        auto* screen = f.open(new PosHomeScreen);
        f.show();
        QTest::mouseClick(screen->findChild<QPushButton*>(u"ajouterServeur"_s), Qt::LeftButton);
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nomServeur"_s), u"Awa"_s);
        auto* pin = sheet->findChild<QLineEdit*>(u"pinServeur"_s);
        QApplication::clipboard()->setText(pasted);
        pin->setFocus();
        QTest::keySequence(pin, QKeySequence::Paste);
        // Kept whole in the field, as the form promises.
        QCOMPARE(pin->text(), pasted);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"ajouter"_s), Qt::LeftButton);
        const QList<Serveur> stored = pos_models::loadServeurs();
        if (!stored.isEmpty()) {
            // What the pad can send: the four digits alone.
            const QString digits = pasted.left(4);
            QVERIFY2(stored.first().verifierPin(digits),
                     "a waiter was created whose code no press of the pad's keys can give");
        }
        QVERIFY2(shownSheet() == sheet, "the sheet closed on a code that is not four digits");
        auto* line = sheet->findChild<QLabel*>(u"pinServeurErreur"_s);
        QVERIFY(line && line->isVisibleTo(sheet) && !line->text().isEmpty());
        QCOMPARE(stored.size(), 0);
        sheet->close();
    }
};

QTEST_MAIN(TstTypedValuesKept)
#include "tst_typed_values_kept.moc"
