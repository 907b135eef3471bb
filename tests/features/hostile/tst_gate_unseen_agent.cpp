/*
 * Runs the gate's agent dialog twice per data row: a first pass puts a real name on duty, a second
 * sets a blank-looking string in the same field and confirms it. A row passes when the dialog
 * shows its error text and the screen still holds the first name. init() installs the clock and
 * the fake scanner factory before a gate screen is built.
 */
#include "core/clock.h"
#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/qr_gate_screen.h"
#include "platform/scanner/fake_scanner.h"
#include "support/posted_events.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

// A name pasted into the gate's agent dialog that holds nothing one can see
// (a zero-width space, a direction mark, a byte order mark) is as blank as
// spaces: refused with "Requis", the name on duty kept.
class TstGateUnseenAgent : public QObject {
    Q_OBJECT

    EventFixture f;

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 6, 14), QTime(10, 0))));
        platform::setScannerFactory([](QObject* parent) { return std::make_unique<FakeScanner>(parent); });
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void pastedNothingRefused_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("zero-width space") << u"\u200B"_s;
        QTest::newRow("direction override") << u"\u202E"_s;
        // The space sits between the two marks, so trimming white space at the ends would leave
        // the string as it is.
        QTest::newRow("isolate marks with a space") << u"\u2066 \u2069"_s;
        QTest::newRow("byte order mark") << u"\uFEFF"_s;
        // The control: spaces, refused already.
        QTest::newRow("spaces") << u"   "_s;
    }
    void pastedNothingRefused() {
        QFETCH(QString, pasted);
        auto* gate = f.open(new QrGateScreen);
        QVERIFY(EventFixture::click(gate, u"demarrer"_s));
        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog && dialog->objectName() == u"dialogueAgent"_s);
        auto* field = dialog->findChild<QLineEdit*>(u"nomAgent"_s);
        QVERIFY(field);
        field->setText(u"Moussa"_s);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        // A real name has to be on duty first, or the last check could not tell a name kept from
        // one never set.
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);

        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog);
        field = dialog->findChild<QLineEdit*>(u"nomAgent"_s);
        QVERIFY(field);
        field->setText(pasted);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        testenv::runPosted();
        auto* error = dialog->findChild<QLabel*>(u"nomAgentErreur"_s);
        // A missing or hidden label is compared as an empty string, so the row fails with readable
        // text instead of going through a null pointer.
        QCOMPARE(error && error->isVisibleTo(dialog) ? error->text() : QString(), u"Requis"_s);
        QCOMPARE(gate->agentNom(), u"Moussa"_s);
    }
};

QTEST_MAIN(TstGateUnseenAgent)
#include "tst_gate_unseen_agent.moc"
