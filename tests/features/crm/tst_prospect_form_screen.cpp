/*
 * Drives the prospect form through its widgets, against a fake backend and the stored prospect
 * list, on a clock held at kNow. A typical test seeds storage if it needs to, opens the form,
 * types or chooses, clicks "enregistrer", polls for the outcome and then reads the stored list
 * back. The form closing is the sign that a save went through, so storage is read after that. Qt
 * Test runs init and cleanup around each data row as well as around each plain test.
 */
#include "core/clock.h"
#include "crm_fixture.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "features/reservations/screens/date_time_picker.h"
#include "support/screen_probe.h"
#include "ui/kit/inputs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Lies inside the date picker's range of 2025 to 2029, so a prospect without a date can open the
// calendar on this day. It is also the updatedAt expected after a save.
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 0));

// The label is found by the field's name plus "Erreur", so "nom" looks for "nomErreur". A missing
// label and a hidden one both give an empty text. isVisible() also needs the parents to be shown,
// so the form must be on screen.
QString errorOf(QWidget* form, const char* name) {
    auto* label = form->findChild<QLabel*>(QLatin1String(name) + u"Erreur"_s);
    return label && label->isVisible() ? label->text() : QString();
}

// Chooses by the text the user sees. setCurrentIndex() does not emit activated(), which Qt keeps
// for a choice made by the user, so it is emitted by hand for code that listens to it.
void choose(QWidget* form, const char* name, const QString& label) {
    auto* box = form->findChild<QComboBox*>(QLatin1String(name));
    QVERIFY(box);
    const int index = box->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TstProspectFormScreen : public QObject {
    Q_OBJECT

    CrmFixture f;

    // The form, above a blank page, once the spaces are offered.
    ProspectFormScreen* open(std::optional<Prospect> p = std::nullopt) {
        auto* form = f.open(new ProspectFormScreen(p));
        // Waits for "À définir" plus the two spaces of the backend. The macro does a bare return
        // on failure, which a function returning a pointer cannot contain, hence the lambda around
        // it.
        [&] { QTRY_COMPARE(form->findChild<QComboBox*>("espace")->count(), 3); }();
        return form;
    }
    // Compares addresses and never reads through the pointer, so it can still be asked once the
    // form has been destroyed.
    bool closed(ProspectFormScreen* form) const { return f.nav()->currentPage() != form; }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // Three spaces are refused just like no text at all: the name counts as it will be stored,
    // trimmed.
    void nameIsRequired_data() {
        QTest::addColumn<QString>("nom");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
    }
    void nameIsRequired() {
        QFETCH(QString, nom);
        ProspectFormScreen* form = open();
        f.type(form, "nom", nom);
        f.click(form, "enregistrer");
        // The refusal shown is the save handled: nothing was stored.
        QTRY_COMPARE(errorOf(form, "nom"), "Requis");
        QVERIFY(!closed(form));
        // No key at all, which is stricter than an empty list: a refused save must not even create
        // the entry.
        QVERIFY(!f.storedText(prospect_model::kStorageKey));
    }

    // Checks the defaults before touching anything, then fills in the fields. Name, email, event
    // name and notes are typed with outer spaces, which must be gone from the stored prospect.
    void newProspect() {
        ProspectFormScreen* form = open();
        QCOMPARE(form->windowTitle(), "Nouveau prospect");
        QCOMPARE(form->findChild<QComboBox*>("espace")->itemText(0), "À définir");
        QCOMPARE(form->findChild<QComboBox*>("typeEvenement")->currentText(), "Mariage");
        QCOMPARE(form->findChild<QComboBox*>("source")->currentText(), "Autre");
        QCOMPARE(form->dateTile()->valueText(), "Date souhaitée (optionnel)");
        f.type(form, "nom", "  Awa Koné  ");
        f.type(form, "telephone", "+225 0707070707");
        f.type(form, "email", " awa@ex.ci ");
        f.type(form, "nomEvenement", " Mariage Koné ");
        choose(form, "typeEvenement", "Corporate");
        choose(form, "espace", "Jardin Cocody");
        choose(form, "source", "Salon / événement");
        form->findChild<QPlainTextEdit*>("notes")->setPlainText("  Rappeler lundi ");
        f.type(form, "budget", "2500000");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed(form));
        const QList<Prospect> stored = f.storedProspects();
        QCOMPARE(stored.size(), 1);
        const Prospect p = stored.first();
        QCOMPARE(p.nom, "Awa Koné");
        QCOMPARE(p.telephone, "+225 0707070707");
        QCOMPARE(p.email, "awa@ex.ci");
        QCOMPARE(p.nomEvenement, "Mariage Koné");
        // What is stored is the type's key, not the label "Corporate" that was chosen. For the
        // space, both the id and the name are stored.
        QCOMPARE(p.typeEvenement, "corporate");
        QCOMPARE(p.espaceId, "esp-2");
        QCOMPARE(p.espaceNom, "Jardin Cocody");
        QCOMPARE(p.source, SourceProspect::salon);
        QCOMPARE(p.notes, "Rappeler lundi");
        QCOMPARE(p.budgetEstime, 2500000.0);
        QCOMPARE(p.etape, EtapePipeline::nouveau);
        QVERIFY(!p.relanceLe && !p.devisId && !p.motifPerte && !p.dateSouhaitee);
        // Exact equality works because the manual clock stands still while the form is filled in
        // and saved.
        QCOMPARE(p.updatedAt, kNow);
    }

    // Dots and spaces group thousands and the comma starts the decimals, so "1.500.000" and
    // "1500000,00" both save 1500000. An empty budget is accepted and saves 0.
    void budgetAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // after the validator
        QTest::addColumn<double>("saved");
        QTest::newRow("digits") << "1500000"
                                << "1500000" << 1500000.0;
        QTest::newRow("comma decimals") << "1500000,00"
                                        << "1500000,00" << 1500000.0;
        QTest::newRow("thousands dots") << "1.500.000"
                                        << "1.500.000" << 1500000.0;
        QTest::newRow("thousands spaces") << "1 500 000"
                                          << "1 500 000" << 1500000.0;
        QTest::newRow("empty") << ""
                               << "" << 0.0;
    }
    void budgetAsTyped() {
        QFETCH(QString, typed);
        ProspectFormScreen* form = open();
        f.type(form, "nom", "Awa");
        auto* budget = form->findChild<QLineEdit*>("budget");
        budget->clear();
        // Sent key by key, so the validator sees each character as it would from a user. setText()
        // would put the text in without asking it.
        QTest::keyClicks(budget, typed);
        QTEST(budget->text(), "shown");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed(form));
        QTEST(f.storedProspects().first().budgetEstime, "saved");
    }

    void editKeepsWhatTheFormDoesNotShow() {
        Prospect p = f.prospect("p1", "Awa", EtapePipeline::negociation, 1500000, kNow.addDays(-4));
        p.espaceId = "esp-1";
        p.espaceNom = "Salle Akwaba";
        p.dateSouhaitee = QDateTime(QDate(2027, 5, 1), QTime(0, 0));
        p.relanceLe = kNow.addDays(2);
        p.devisId = "d1";
        p.motifPerte = MotifPerte::autre;
        p.reservationRef = "KRV-1";
        // p2 was updated one day before kNow and p four days before, so p starts behind it. Saving
        // p stamps it with kNow, which must bring it to the front.
        f.storeProspects({f.prospect("p2", "Plus récent", EtapePipeline::nouveau, 0, kNow.addDays(-1)), p});
        ProspectFormScreen* form = open(p);
        QCOMPARE(form->windowTitle(), "Modifier");
        QCOMPARE(form->findChild<QLineEdit*>("budget")->text(), "1500000");
        QCOMPARE(form->findChild<QComboBox*>("espace")->currentText(), "Salle Akwaba");
        QCOMPARE(form->dateTile()->valueText(), "01/05/2027");
        choose(form, "espace", "À définir");
        f.click(form->dateTile(), "effacerDate");
        QCOMPARE(form->dateTile()->valueText(), "Date souhaitée (optionnel)");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed(form));
        const QList<Prospect> stored = f.storedProspects();
        QCOMPARE(stored.first().id, "p1"); // changed, so first
        const Prospect saved = stored.first();
        // Going back to "À définir" must remove the space's id and name together, and the cleared
        // tile must remove the date rather than keep the old one.
        QVERIFY(!saved.espaceId && !saved.espaceNom && !saved.dateSouhaitee);
        QCOMPARE(saved.etape, EtapePipeline::negociation);
        // From here on, values the test never touched in the form: they must come from the
        // prospect it was opened with, not from defaults.
        QCOMPARE(saved.relanceLe, p.relanceLe);
        QCOMPARE(saved.devisId, p.devisId);
        QCOMPARE(saved.motifPerte, p.motifPerte);
        QCOMPARE(saved.reservationRef, p.reservationRef);
        QCOMPARE(saved.createdAt, p.createdAt);
        QCOMPARE(saved.updatedAt, kNow);
    }

    // A stored space not among the loaded ones stays until another entry is chosen.
    void storedSpaceKeptWhileSpacesFail() {
        f.backend().failNext(500, "/event/espaces", -1);
        Prospect p = f.prospect("p1", "Awa");
        p.espaceId = "esp-9";
        p.espaceNom = "Ancienne salle";
        f.storeProspects({p});
        // Opened directly, because open() waits for three entries and the failing request leaves
        // one.
        auto* form = f.open(new ProspectFormScreen(p));
        // Only "À définir" is offered; the stored space shows in place of a choice.
        auto* espace = form->findChild<QComboBox*>("espace");
        // The request must have gone out first, or the checks below could pass on the state before
        // loading was tried.
        QVERIFY(f.backend().waitForRequests(1));
        QTRY_COMPARE(espace->placeholderText(), "Ancienne salle");
        // With no current entry, a QComboBox displays its placeholder, which is how the old name
        // can show without being an entry.
        QCOMPARE(espace->currentIndex(), -1);
        QCOMPARE(espace->count(), 1);
        QCOMPARE(espace->itemText(0), "À définir");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed(form));
        QCOMPARE(f.stored("p1")->espaceId, "esp-9");
        QCOMPARE(f.stored("p1")->espaceNom, "Ancienne salle");
        f.backend().clearFaults();
    }

    // A date outside the range opens on the nearest bound: 2020-06-01 on 2025-01-01, and
    // 2035-06-01 on 2029-01-01.
    void wishedDatePicker_data() {
        QTest::addColumn<QDateTime>("set"); // invalid: none
        QTest::addColumn<QDate>("opensOn");
        QTest::newRow("none: today") << QDateTime() << QDate(2026, 12, 10);
        QTest::newRow("set") << QDateTime(QDate(2027, 6, 1), QTime(0, 0)) << QDate(2027, 6, 1);
        QTest::newRow("before the range") << QDateTime(QDate(2020, 6, 1), QTime(0, 0)) << QDate(2025, 1, 1);
        QTest::newRow("after the range") << QDateTime(QDate(2035, 6, 1), QTime(0, 0)) << QDate(2029, 1, 1);
    }
    void wishedDatePicker() {
        QFETCH(QDateTime, set);
        QFETCH(QDate, opensOn);
        Prospect p = f.prospect("p1", "Awa");
        if (set.isValid())
            p.dateSouhaitee = set;
        ProspectFormScreen* form = open(p);
        f.click(form, "dateSouhaitee");
        auto* panel = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(panel);
        QCOMPARE(panel->calendar()->selectedDate(), opensOn);
        QCOMPARE(panel->calendar()->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(panel->calendar()->maximumDate(), QDate(2029, 1, 1));
        // Cancelled: the set date stays.
        f.click(panel, "annuler");
        // The first panel must be gone before the tile is clicked again, so that the next lookup
        // finds the new one.
        QTRY_VERIFY(!testenv::shownOverlay<DatePickerPanel>(f.nav()));
        // Opening on a bound must not alter the value: a date of 2020-06-01 is still that after
        // the cancel, although the calendar showed 2025-01-01.
        QCOMPARE(form->dateTile()->value(), p.dateSouhaitee);
        f.click(form, "dateSouhaitee");
        QVERIFY((panel = testenv::overlayOf<DatePickerPanel>(f.nav())));
        panel->calendar()->setSelectedDate(QDate(2027, 2, 14));
        f.click(panel, "ok");
        QTRY_COMPARE(form->dateTile()->valueText(), "14/02/2027");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed(form));
        // A picked day is stored as midnight at its start.
        QCOMPARE(f.stored("p1")->dateSouhaitee, QDateTime(QDate(2027, 2, 14), QTime(0, 0)));
    }

    void failedSaveKeepsTheFormOpen() {
        // JSON cut short, which makes the save fail. The user's input stays on screen and the
        // damaged text stays as it was, to the character.
        f.storeText(prospect_model::kStorageKey, "[{");
        ProspectFormScreen* form = open();
        f.type(form, "nom", "Awa");
        f.click(form, "enregistrer");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur : "));
        QVERIFY(!closed(form));
        QCOMPARE(f.storedText(prospect_model::kStorageKey).value(), "[{");
    }

    // Asserts nothing about the picture it grabs. The name holds markup, so the picture shows
    // whether it is drawn as typed or interpreted.
    void looks() {
        ProspectFormScreen* form = open();
        f.type(form, "nom", "<img src=/etc/x.png><b>X</b>");
        f.nav()->resize(820, 1100);
        f.grab(f.nav(), "prospect-form");
    }
};

// Widgets need the full application object that this macro creates. The .moc include is needed
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstProspectFormScreen)
#include "tst_prospect_form_screen.moc"
