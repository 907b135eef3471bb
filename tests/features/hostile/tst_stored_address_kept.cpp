#include "core/clock.h"
#include "features/crm/crm_fixture.h"
#include "features/crm/screens/prospect_form_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 0));

} // namespace

// A prospect kept by an earlier version, whose address that version took as
// typed or pasted: a note added to it is saved, its address left as it was.
class TstStoredAddressKept : public QObject {
    Q_OBJECT

    CrmFixture f;

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void noteSavedOverAStoredAddress_data() {
        QTest::addColumn<QString>("stored");
        // Looks like any address on the screen: the mark inside cannot be seen.
        QTest::newRow("zero-width space pasted before") << u"awa@tav\u200Bik.ci"_s;
        QTest::newRow("without a full stop") << u"awa@tavik"_s;
        // The control.
        QTest::newRow("plain address") << u"awa@tavik.ci"_s;
    }
    void noteSavedOverAStoredAddress() {
        QFETCH(QString, stored);
        Prospect p = f.prospect("p1", "Awa", EtapePipeline::negociation, 0, kNow.addDays(-4));
        p.email = stored;
        f.storeProspects({p});
        auto* form = f.open(new ProspectFormScreen(p));
        QTRY_COMPARE(form->findChild<QComboBox*>("espace")->count(), 3);
        QCOMPARE(form->findChild<QLineEdit*>("email")->text(), stored);
        auto* notes = form->findChild<QPlainTextEdit*>("notes");
        notes->setPlainText(u"Rappeler lundi"_s);
        f.click(form, "enregistrer");
        testenv::runPosted();
        // Nothing said under the address the user did not touch.
        auto* error = form->findChild<QLabel*>(u"emailErreur"_s);
        QCOMPARE(error && error->isVisibleTo(form) ? error->text() : QString(), QString());
        QTRY_VERIFY2(f.nav()->currentPage() != form, "the form stays open over the untouched address");
        const Prospect saved = f.storedProspects().value(0);
        QCOMPARE(saved.notes, u"Rappeler lundi"_s);
        QCOMPARE(saved.email, stored);
    }
};

QTEST_MAIN(TstStoredAddressKept)
#include "tst_stored_address_kept.moc"
