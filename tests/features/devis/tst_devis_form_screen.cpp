/*
 * Drives the quote form with simulated clicks, typing and pasting, then checks what it shows, what
 * it refuses and what reaches storage. Each test runs between init and cleanup, which start and
 * stop the shared fixture under a clock set to 1 June 2026, 09:30. A test opens the form with
 * openForm, finds its widgets by object name, and presses "enregistrer". The outcome comes back
 * through closed and closedWith, filled by a coroutine once the form is left. A refused save
 * therefore shows as closed still false, a message under a field, and storage as it was before.
 */
#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "devis_fixture.h"
#include "features/devis/devis_display.h"
#include "features/devis/devis_pdf_generator.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/options_picker_sheet.h"
#include "features/reservations/screens/date_time_picker.h"
#include "support/form_sweep.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/inputs.h"
#include "ui/list/list_view.h"
#include "ui/widgets/app_bar.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {} // namespace

// Qt Test runs the private slots on a single instance, so the members below outlive each test:
// init and cleanup restart the fixture, and openForm resets the two result members. A slot ending
// in _data fills the table of the slot it is named after, which then runs once per row.
class TstDevisFormScreen : public QObject {
    Q_OBJECT

    DevisFixture f;
    // What the form handed back when it closed. createsAQuoteFromTypedLinesAndOptions expects the
    // id of the saved quote here.
    QVariant closedWith;
    // Kept apart from closedWith, because an empty result alone could not tell a form closed
    // without a result from a form still open.
    bool closed = false;

    // The form above a blank page; its result is kept when it closes.
    DevisFormScreen* openForm(std::optional<Devis> devis = std::nullopt) {
        auto* form = new DevisFormScreen(devis);
        // Reset before the push, because some tests open a second form and must not read the first
        // one's closing as their own.
        closed = false;
        closedWith = {};
        // The lambda captures nothing and takes all it needs as parameters: a coroutine copies its
        // parameters into its own frame, while captures would die with this temporary lambda at
        // the end of the statement. The coroutine goes on after openForm returns, so the result
        // pointers must aim at members and not at locals.
        [](Navigator* nav, DevisFormScreen* page, QVariant* result, bool* done) -> QCoro::Task<> {
            nav->push(new QWidget);
            *result = co_await nav->pushForResult(page);
            *done = true;
        }(f.nav(), form, &closedWith, &closed);
        return form;
    }
    // The form with the line in sight, at a small laptop's screen and narrower,
    // under the name of the test row.
    void grabLine(DevisFormScreen* form, _LigneEntry* line) {
        // The row's tag becomes part of the picture's name, with dashes for spaces: "typed comma
        // thousands" gives devis-form-quantite-typed-comma-thousands, then the size is added, such
        // as -860x600.
        const QString name =
            u"devis-form-quantite-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        for (const QSize size : {QSize(1024, 600), QSize(860, 600)}) {
            f.nav()->resize(size);
            // Qt delivers layout requests as posted events, so they are run first; otherwise
            // scrollTo could work from the geometry of the previous size.
            testenv::runPosted();
            Form::scrollTo(line);
            f.grab(form, name + u"-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
        // Back to the size quantitiesFollowTheirRule began with, since that test goes on using the
        // form after its pictures.
        f.nav()->resize(1024, 600);
    }
    // Gives the formatted label and not the number, so tests compare it with fcfa(...).
    static QString total(DevisFormScreen* form) { return form->findChild<QLabel*>("total")->text(); }
    // A field's message sits in a label named after the field plus "Erreur", and an empty text
    // means no refusal. Labels inside the lines share their names from one line to the next, so
    // tests with two lines search from the line itself instead of using this helper.
    static QString error(DevisFormScreen* form, const QString& name) {
        return form->findChild<QLabel*>(name + "Erreur")->text();
    }
    // Fills just the three fields that requiredFieldsAndLinesAreChecked sees refused as "Requis".
    // The blanks around the name are deliberate: the stored quote must have them trimmed, while
    // the field of a failed save must still show them. The lines are left alone, so a caller that
    // wants a successful save must complete one as well.
    void fillRequired(DevisFormScreen* form) {
        f.type(form, "clientNom", "  Awa Koné ");
        f.type(form, "clientTel", "0707070707");
        f.type(form, "nomEvenement", "Mariage Koné");
    }
    // Picks a day, then a time or a dismissed time picker (none).
    void pick(DevisFormScreen* form, bool debut, const QDate& day, std::optional<QTime> time) {
        _DateTile* tile = debut ? form->debutTile() : form->finTile();
        // Kept for the last wait below, which looks for a change: the day and time picked must
        // differ from what the tile already holds, or that wait runs out.
        const std::optional<QDateTime> before = tile->value();
        QTest::mouseClick(tile, Qt::LeftButton);
        auto* days = testenv::overlayOf<DatePickerPanel>(f.nav());
        // QVERIFY leaves the function it stands in, which must return void; that is why pick
        // reports through checks and gives no value back.
        QVERIFY(days);
        days->calendar()->setSelectedDate(day);
        QTest::mouseClick(days->findChild<QPushButton*>("ok"), Qt::LeftButton);
        // Confirming the day opens the time picker in its turn, so the overlay has to be looked up
        // again.
        auto* hours = testenv::overlayOf<TimePickerPanel>(f.nav());
        QVERIFY(hours);
        if (time)
            hours->timeEdit()->setTime(*time);
        // Without a time the second picker is cancelled, and the form is then expected to keep the
        // day at midnight, as aDismissedTimePickerGivesMidnight checks.
        QTest::mouseClick(hours->findChild<QPushButton*>(time ? "ok" : "annuler"), Qt::LeftButton);
        // The picker going away and the tile taking its value are two separate events; waiting for
        // both means the caller does not depend on which comes first.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_VERIFY(tile->value() != before);
    }
    // Callers check the returned sheet with QVERIFY before using it, because a function that
    // returns a value cannot use that macro itself.
    OptionsPickerSheet* openCatalogue(DevisFormScreen* form) {
        f.click(form, "depuisCatalogue");
        return testenv::overlayOf<OptionsPickerSheet>(f.nav());
    }
    static void tick(OptionsPickerSheet* sheet, int row) {
        // A row has no rectangle until the list has laid it out, and the centre of an empty
        // rectangle would send the click elsewhere.
        QTRY_VERIFY(!sheet->list()->rowRect(row).isEmpty());
        // The click goes to the viewport, the widget that receives the mouse in a scrolling view.
        // A second tick on the same row unticks it.
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                          sheet->list()->rowRect(row).center());
    }
    // The texts come in the order of the lines and exactly as the fields hold them, untrimmed, so
    // a comparison checks order and count together.
    static QStringList designations(DevisFormScreen* form) {
        QStringList out;
        for (_LigneEntry* e : form->entries())
            out << e->designation()->text();
        return out;
    }

private slots:
    void init() {
        f.start();
        // A fixed present keeps everything counted from today the same on each run, such as the
        // calendar limits expected in aDismissedTimePickerGivesMidnight.
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 6, 1), QTime(9, 30))));
    }
    void cleanup() {
        // The fixture stops first, so it ends under the same clock it ran with.
        f.stop();
        app_clock::setClock(nullptr);
    }

    void aNewFormStartsWithTheDefaults() {
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), "Nouveau devis");
        // A new form opens with one blank line, ready to type in, and not with an empty list.
        QCOMPARE(form->entries().size(), 1);
        QCOMPARE(form->entries()[0]->designation()->text(), "");
        QCOMPARE(form->entries()[0]->quantite()->text(), "1");
        QCOMPARE(form->entries()[0]->prix()->text(), "");
        // The sole line cannot be removed. isHidden reads the button's own state, whereas
        // isVisible would also be false when a parent is not shown.
        QVERIFY(form->entries()[0]->removeButton()->isHidden());
        QCOMPARE(form->findChild<QLineEdit*>("nbInvites")->text(), "50");
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), "30");
        QCOMPARE(form->findChild<QLineEdit*>("validiteJours")->text(), "15");
        QCOMPARE(form->findChild<QPlainTextEdit*>("conditions")->toPlainText(), kDevisConditionsDefaut);
        QCOMPARE(form->findChild<QComboBox*>("typeEvenement")->currentText(), "Mariage");
        // The order of these types matters to createsAQuoteFromTypedLinesAndOptions, which picks
        // index 3 and expects "conference" to be stored.
        QCOMPARE(form->findChild<QComboBox*>("typeEvenement")->count(), 7);
        QCOMPARE(form->debutTile()->valueText(), "Choisir");
        QCOMPARE(total(form), fcfa(0));
        // The spaces fill in once loaded, after "Aucun (à définir)".
        auto* espace = form->findChild<QComboBox*>("espace");
        // Three entries are the "Aucun (à définir)" choice and the two spaces of the fixture. The
        // wait is needed because they arrive after the form is shown.
        QTRY_COMPARE(espace->count(), 3);
        QCOMPARE(espace->itemText(0), "Aucun (à définir)");
        QCOMPARE(espace->itemText(2), "Jardin Cocody");
        QCOMPARE(espace->currentIndex(), 0);
        f.grab(form, "devis-form-new");
        // A width of 420 checks the layout on a narrow window; the size has no effect on the
        // checks above, which are already done.
        f.nav()->resize(420, 800);
        f.grab(form, "devis-form-narrow");
    }

    // Goes through the refusals one after the other on the same form: missing fields, then no
    // line, then a line without a designation, then a price with decimals. Each step mends the
    // previous fault, so that the next refusal is the one that shows.
    void requiredFieldsAndLinesAreChecked() {
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        f.click(form, "enregistrer");
        for (const QString name : {"clientNom", "clientTel", "nomEvenement"})
            QCOMPARE(error(form, name), "Requis");
        // The e-mail is optional: left empty, it gets no message while its neighbours do.
        QCOMPARE(error(form, "clientEmail"), "");
        fillRequired(form);
        // No line at all: said once.
        f.click(form, "enregistrer");
        // With the single line still blank there is no field to blame, so the refusal comes as a
        // snack bar and not under a field.
        QCOMPARE(testenv::shownSnack(), "Ajoutez au moins une ligne de prestation.");
        QVERIFY(!closed);
        // A price without a designation: refused under the line's designation.
        f.type(form->entries()[0], "prixUnitaire", "20000");
        f.click(form, "enregistrer");
        QCOMPARE(error(form, "designation"), "Requis");
        QVERIFY(!closed);
        // nullopt means that nothing was ever written under the quotes' key, which is stricter
        // than finding an empty list there.
        QCOMPARE(f.storedText(), std::nullopt);
        // A price with cents is refused under it, and the quote is not kept.
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "1 500 000,50");
        // The message is already there on typing, before any save; the same check after the click
        // makes sure that saving does not clear or replace it.
        QCOMPARE(error(form, "prixUnitaire"), "Pas de décimales : les montants sont en FCFA entiers");
        f.click(form, "enregistrer");
        QVERIFY(!closed);
        QCOMPARE(f.storedText(), std::nullopt);
        QCOMPARE(error(form, "prixUnitaire"), "Pas de décimales : les montants sont en FCFA entiers");
    }

    // The expected column is the amount of a single designated line, quantity × price. Any figure
    // that is empty or refused brings the whole line to 0 and is not replaced by a default: an
    // emptied quantity does not count as 1.
    void theTotalReadsEachLine_data() {
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal comma") << "1,5"
                                       << "20000" << 30000.0;
        QTest::newRow("empty quantity counts nothing") << ""
                                                       << "20000" << 0.0;
        // A number cut short at its decimal mark is not read as 1, since the user may still be
        // typing the decimals.
        QTest::newRow("quantity with a bare mark counts nothing") << "1,"
                                                                  << "20000" << 0.0;
        QTest::newRow("zero quantity counts nothing") << "0"
                                                      << "20000" << 0.0;
        QTest::newRow("empty price counts nothing") << "2"
                                                    << "" << 0.0;
        QTest::newRow("unreadable price counts 0") << "2"
                                                   << "1.2.3" << 0.0;
        QTest::newRow("decimal point") << "2.5"
                                       << "10000" << 25000.0;
        // Blanks group the digits of a price: 2 × 25 000 = 50 000.
        QTest::newRow("grouped price") << "2"
                                       << "25 000" << 50000.0;
        // Amounts are whole francs, so 1,5 is refused as a price although the same text is a valid
        // quantity in the first row.
        QTest::newRow("price with cents counts 0") << "1"
                                                   << "1,5" << 0.0;
        QTest::newRow("two decimals") << "1,25"
                                      << "10000" << 12500.0;
        // "1.000" may mean a thousand or one, and the total takes neither reading.
        QTest::newRow("ambiguous quantity counts 0") << "1.000"
                                                     << "20000" << 0.0;
        QTest::newRow("unreadable quantity counts 0") << "1.5.0"
                                                      << "20000" << 0.0;
    }
    void theTotalReadsEachLine() {
        QFETCH(QString, quantite);
        QFETCH(QString, prix);
        QFETCH(double, expected);
        DevisFormScreen* form = openForm();
        _LigneEntry* first = form->entries()[0];
        f.type(first, "designation", "Chaises");
        f.type(first, "quantite", quantite);
        f.type(first, "prixUnitaire", prix);
        // The number is compared first, before the label, so a wrong sum can be told from a wrong
        // format. QCOMPARE allows doubles a tiny relative difference.
        QCOMPARE(form->_total(), expected);
        // A line without a designation counts nothing: it would not be saved.
        f.click(form, "ajouterLigne");
        QCOMPARE(form->entries().size(), 2);
        // With a second line present, even the first one can be removed.
        QVERIFY(!form->entries()[0]->removeButton()->isHidden());
        f.type(form->entries()[1], "prixUnitaire", "1000");
        // The second line has a price of 1000 but no designation yet, so the total stays at the
        // first line's amount.
        QCOMPARE(total(form), fcfa(expected));
        QCOMPARE(form->entries()[1]->findChild<QLabel*>("montantLigne")->text(), u"—"_s);
        f.type(form->entries()[1], "designation", "Nappes");
        // Naming the line is enough to make it count: for the first row of the table, 30 000 + 1 ×
        // 1000 = 31 000.
        QCOMPARE(total(form), fcfa(expected + 1000));
        // Letters in the price are refused under it, and the line counts nothing.
        QTest::keyClicks(form->entries()[1]->prix(), "ab");
        // The letters stay in the field: wrong input is refused by a message and not filtered out
        // on the way in, so the user sees what was typed.
        QCOMPARE(form->entries()[1]->prix()->text(), "1000ab");
        QCOMPARE(form->entries()[1]->findChild<QLabel*>("prixUnitaireErreur")->text(),
                 u"Montant illisible : des chiffres, groupés par des espaces"_s);
        QCOMPARE(total(form), fcfa(expected));
        QTest::mouseClick(form->entries()[1]->removeButton(), Qt::LeftButton);
        // Back to a single line, its remove button must hide again, and the total must be what it
        // was before the second line came.
        QCOMPARE(form->entries().size(), 1);
        QVERIFY(form->entries()[0]->removeButton()->isHidden());
        QCOMPARE(total(form), fcfa(expected));
    }

    // A quantity is read by its rule under the field; each line shows its
    // amount; what is saved is what was shown.
    void quantitiesFollowTheirRule_data() {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("montant"); // the line's amount shown
        QTest::addColumn<double>("saved");    // -1: not saved
        // A case without its way of entry; the loop at the end adds typed or pasted, and works out
        // the expected amount.
        struct Case {
            const char* name;
            QString quantite;
            QString refusal;
            double saved;
        };
        // A single mark followed by exactly three digits could group thousands or start decimals,
        // so it is refused and the message offers what can be written instead. "1,500" gives 1500
        // or 1,5, but "1,333" gives 1333 alone, as three decimals are not allowed. For
        // "999999,999" the thousands reading would be 999999999, too large as well, so the message
        // speaks of decimals only.
        const QList<Case> cases{
            {"whole", u"3"_s, {}, 3},
            {"comma", u"1,5"_s, {}, 1.5},
            {"point", u"2.25"_s, {}, 2.25},
            {"long", u"1250,25"_s, {}, 1250.25},
            {"comma thousands", u"1,000"_s, u"Quantité ambiguë : écrivez 1000 ou 1"_s, -1},
            {"dot thousands", u"1.000"_s, u"Quantité ambiguë : écrivez 1000 ou 1"_s, -1},
            {"three decimals", u"1,333"_s, u"Quantité ambiguë : écrivez 1333, ou deux décimales au plus"_s,
             -1},
            {"thousands and hundreds", u"1,500"_s, u"Quantité ambiguë : écrivez 1500 ou 1,5"_s, -1},
            {"past the maximum either way", u"999999,999"_s, u"Quantité : deux décimales au plus"_s, -1},
            {"two dots", u"1.5.0"_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
            {"two commas", u"2,,5"_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
            {"comma alone", u","_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
        };
        // Twelve cases entered in two ways make 24 rows. The test sets a price of 1000, so the
        // amount shown is the quantity × 1000: "1,5" gives 1 500 and "1250,25" gives 1 250 250. A
        // refused quantity shows a dash.
        for (bool pasted : {false, true})
            for (const Case& c : cases)
                QTest::addRow("%s %s", pasted ? "pasted" : "typed", c.name)
                    << pasted << c.quantite << c.refusal << (c.saved < 0 ? u"—"_s : fcfa(c.saved * 1000))
                    << c.saved;
    }
    void quantitiesFollowTheirRule() {
        QFETCH(bool, pasted);
        QFETCH(QString, quantite);
        QFETCH(QString, refusal);
        QFETCH(QString, montant);
        QFETCH(double, saved);
        // Set before the form opens, so that the width check further down applies to a small
        // laptop's window; grabLine returns to this same size.
        f.nav()->resize(1024, 600);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        fillRequired(form);
        _LigneEntry* line = form->entries()[0];
        f.type(line, "designation", "Chaises");
        f.type(line, "prixUnitaire", "1000");
        QLineEdit* edit = line->quantite();
        // A new line already holds "1", which would otherwise run together with the text under
        // test.
        edit->clear();
        if (pasted) {
            // Pasting brings the text in as one change, where typing passes through each partial
            // text, such as "1," before "1,5". Both ways must end in the same result.
            QGuiApplication::clipboard()->setText(quantite);
            edit->paste();
        } else {
            QTest::keyClicks(edit, quantite);
        }
        // Guards the rest of the test: the field must hold the text exactly, with no character
        // dropped or rewritten, or the checks would be about another input.
        QCOMPARE(edit->text(), quantite);
        // The refusal and the amount are checked before saving, so they must follow the text as it
        // changes and not wait for the click.
        QCOMPARE(error(form, "quantite"), refusal);
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), montant);
        // The field shows its whole text.
        QVERIFY(edit->fontMetrics().horizontalAdvance(u"1250,25"_s) + 16 <= edit->width());
        f.click(form, "enregistrer");
        if (saved < 0) {
            QVERIFY(!closed);
            QCOMPARE(f.storedText(), std::nullopt);
            // A refused save must leave the message as it was while typing, neither cleared nor
            // replaced by a general one.
            QCOMPARE(error(form, "quantite"), refusal);
            if (!pasted)
                grabLine(form, line);
            return;
        }
        // Among the accepted cases this is the longest text, hence the one worth a picture for the
        // field's width.
        if (!pasted && quantite == u"1250,25"_s)
            grabLine(form, line);
        QTRY_VERIFY(closed);
        const Devis stored = f.storedDevis().value(0);
        QCOMPARE(stored.lignes.value(0).quantite, saved);
        // Shown again, the stored number must read as it was typed, apart from the French mark:
        // "2.25" comes back as "2,25", and "3" stays without decimals.
        QCOMPARE(devis_display::quantite(stored.lignes.value(0).quantite),
                 QString(quantite).replace(u'.', u','));
    }

    void createsAQuoteFromTypedLinesAndOptions() {
        DevisFormScreen* form = openForm();
        // The spaces must be loaded before one is chosen, as index 1 does not exist until then.
        QTRY_COMPARE(form->findChild<QComboBox*>("espace")->count(), 3);
        fillRequired(form);
        f.type(form, "clientEmail", "awa@ex.ci");
        form->findChild<QComboBox*>("typeEvenement")->setCurrentIndex(3);
        // The blank groups thousands; the stored number must be 1000.
        f.type(form, "nbInvites", "1 000");
        auto* espace = form->findChild<QComboBox*>("espace");
        espace->setCurrentIndex(1);
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the
        // test emits it to stand for that choice. The event type above is chosen by index alone,
        // and its stored value is checked below.
        emit espace->activated(1);
        pick(form, true, QDate(2026, 6, 14), QTime(10, 0));
        // Choosing a start while there is no end yet proposes one at 18:00 on the same day.
        QCOMPARE(form->finTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(18, 0))));
        QCOMPARE(form->debutTile()->valueText(), "14/06/26 10:00");

        // Options into a form whose only line is blank replace it.
        OptionsPickerSheet* sheet = openCatalogue(form);
        QVERIFY(sheet);
        QCOMPARE(sheet->list()->count(), 4);
        // The rows are ticked out of order, and row 3 is ticked twice to undo it. What reaches the
        // form is expected in catalogue order: row 0, the buffet, comes before row 2, the DJ.
        tick(sheet, 2);
        tick(sheet, 0);
        tick(sheet, 3);
        tick(sheet, 3); // unticked again
        QCOMPARE(sheet->list()->paintedRow(0)["detail"].text, "Traiteur · " + fcfa(500000));
        f.grab(sheet, "devis-options-sheet");
        f.click(sheet, "ajouterAuDevis");
        // Two lines and not three: the blank line the form opened with must be gone.
        QTRY_COMPARE(designations(form), QStringList({"Buffet 3 services", "DJ + sono (6h)"}));
        // An option's price enters the field as plain digits, the form in which a user could go on
        // editing it.
        QCOMPARE(form->entries()[0]->prix()->text(), "500000");
        QCOMPARE(form->entries()[1]->quantite()->text(), "1");
        f.click(form, "ajouterLigne");
        f.type(form->entries()[2], "designation", "  Location salle ");
        f.type(form->entries()[2], "quantite", "1,5");
        f.type(form->entries()[2], "prixUnitaire", "200000");
        // 500 000 + 200 000 + 1,5 × 200 000 = 1 000 000.
        QCOMPARE(total(form), fcfa(1000000));
        f.type(form, "acomptePct", "12,5");
        f.type(form, "validiteJours", "30");
        f.grab(form, "devis-form-filled");
        QScrollBar* scroll = form->findChild<QScrollArea*>()->verticalScrollBar();
        // Scrolled to the bottom so that the picture shows the part below the first screenful.
        scroll->setValue(scroll->maximum());
        f.grab(form, "devis-form-lines");

        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        const QList<Devis> stored = f.storedDevis();
        QCOMPARE(stored.size(), 1);
        const Devis& d = stored[0];
        // The form closes with the id of the quote it has just stored, which lets the page that
        // opened it find that quote.
        QCOMPARE(closedWith.toString(), d.id);
        QCOMPARE(d.clientNom, "Awa Koné");
        QCOMPARE(d.clientEmail, "awa@ex.ci");
        // What is stored is a key and not the French label shown in the list.
        QCOMPARE(d.typeEvenement, "conference");
        QCOMPARE(d.nbInvites, 1000);
        QCOMPARE(d.espaceId, std::optional<QString>("esp-1"));
        QCOMPARE(d.espaceNom, std::optional<QString>("Salle Akwaba"));
        QCOMPARE(d.dateDebut, std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(10, 0))));
        QCOMPARE(d.dateFin, std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(18, 0))));
        // The typed designation had blanks around it and is stored trimmed; the options' lines
        // keep the quantity 1 they were added with.
        QCOMPARE(d.lignes, QList<LigneDevis>({{"Buffet 3 services", 1, 500000},
                                              {"DJ + sono (6h)", 1, 200000},
                                              {"Location salle", 1.5, 200000}}));
        QCOMPARE(d.acomptePct, 12.5);
        QCOMPARE(d.validiteJours, 30);
        // A new quote starts as a draft, and the reference is made by the application, so only its
        // prefix can be checked.
        QCOMPARE(d.statut, DevisStatut::brouillon);
        QVERIFY(d.reference.startsWith("DEV-"));
    }

    // The counterpart of the replaced blank line: a designation alone, with no price, is enough
    // for the line to count as typed and to be kept.
    void optionsAfterATypedLineAreAppended() {
        DevisFormScreen* form = openForm();
        f.type(form->entries()[0], "designation", "Location salle");
        OptionsPickerSheet* sheet = openCatalogue(form);
        QVERIFY(sheet);
        tick(sheet, 1);
        f.click(sheet, "ajouterAuDevis");
        QTRY_COMPARE(designations(form), QStringList({"Location salle", "Décoration florale complète"}));
        // Dismissed, or confirmed with nothing ticked: nothing is added.
        sheet = openCatalogue(form);
        QVERIFY(sheet);
        tick(sheet, 0);
        // Leaves the sheet while row 0 is ticked, so a tick without confirmation must not reach
        // the form.
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        sheet = openCatalogue(form);
        QVERIFY(sheet);
        f.click(sheet, "ajouterAuDevis");
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Still the typed line and the one option added at the start; neither way out of the sheet
        // has added or replaced anything.
        QCOMPARE(form->entries().size(), 2);
    }

    void anEmptyOrUnreadableCatalogueSaysSo_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "[]";
        QTest::newRow("unreadable") << "{\"not\": \"a list\"}";
    }
    // Both rows expect the same message and no sheet: a catalogue that cannot be read is treated
    // for the user like one without options.
    void anEmptyOrUnreadableCatalogueSaysSo() {
        QFETCH(QString, stored);
        f.storeText(option_model::kStorageKey, stored);
        DevisFormScreen* form = openForm();
        f.click(form, "depuisCatalogue");
        QTRY_COMPARE(testenv::shownSnack(),
                     "Aucune option dans le catalogue. Créez-en depuis « Ventes additionnelles ».");
        QVERIFY(!f.nav()->currentOverlay());
        // The stored text must come out unchanged, so an unreadable catalogue is not overwritten
        // by an empty one.
        QCOMPARE(f.storedText(option_model::kStorageKey), std::optional<QString>(stored));
    }

    // The start is picked at 10:00 on the given day. An end on 10 June lies before a start on 14
    // June and moves to that day at 18:00; an end on 20 June is already later and stays.
    void datesFollowTheStart_data() {
        QTest::addColumn<QDateTime>("fin");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("expectedFin");
        const QDateTime june20(QDate(2026, 6, 20), QTime(12, 0));
        QTest::newRow("start after the end moves it")
            << QDateTime(QDate(2026, 6, 10), QTime(9, 0)) << QDate(2026, 6, 14)
            << QDateTime(QDate(2026, 6, 14), QTime(18, 0));
        QTest::newRow("start before the end leaves it") << june20 << QDate(2026, 6, 14) << june20;
    }
    void datesFollowTheStart() {
        QFETCH(QDateTime, fin);
        QFETCH(QDate, day);
        QFETCH(QDateTime, expectedFin);
        DevisFormScreen* form = openForm();
        // The end is set directly, without the pickers, so that each row begins from a known end
        // and no start.
        form->setFin(fin);
        pick(form, true, day, QTime(10, 0));
        QCOMPARE(form->finTile()->value(), std::optional<QDateTime>(expectedFin));
        QCOMPARE(error(form, "fin"), "");
        // An end before the start is shown, refused under it, and not saved.
        pick(form, false, QDate(2026, 6, 2), QTime(8, 15));
        // Unlike a new start, a new end is not corrected: the tile keeps what the user picked, and
        // the message tells what is wrong with it.
        QCOMPARE(form->finTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 6, 2), QTime(8, 15))));
        QCOMPARE(error(form, "fin"), "La fin doit suivre le début");
        // The rest of the form is completed so that the dates are the one reason left for refusing
        // the save.
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "20000");
        f.click(form, "enregistrer");
        QVERIFY(!closed);
        QCOMPARE(f.storedText(), std::nullopt);
        QCOMPARE(error(form, "fin"), "La fin doit suivre le début");
        f.grab(form, "devis-form-dates");
        // A later start moves the end after it: the word goes, and the quote is saved.
        pick(form, true, QDate(2026, 6, 1), QTime(10, 0));
        // The start is now 1 June 10:00, before the end picked for 2 June 08:15, so the two dates
        // agree again.
        QCOMPARE(error(form, "fin"), "");
        // Read from the tile before saving, because the stored end must be the one the user had in
        // view.
        const std::optional<QDateTime> end = form->finTile()->value();
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        QCOMPARE(f.storedDevis().value(0).dateFin, end);
    }

    void aDismissedTimePickerGivesMidnight() {
        DevisFormScreen* form = openForm();
        pick(form, true, QDate(2026, 7, 3), std::nullopt);
        QCOMPARE(form->debutTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 7, 3), QTime(0, 0))));
        // A dismissed day picker changes nothing.
        QTest::mouseClick(form->debutTile(), Qt::LeftButton);
        auto* days = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(days);
        // With the test clock in 2026, the limits run from 1 January of the year before to 1
        // January three years after.
        QCOMPARE(days->calendar()->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(days->calendar()->maximumDate(), QDate(2029, 1, 1));
        QTest::mouseClick(days->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        // No time picker may follow a cancelled day, so waiting for no overlay at all also checks
        // that.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(form->debutTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 7, 3), QTime(0, 0))));
    }

    // Builds a signed quote with figures and a space that the form would not offer or accept
    // today, changes one field, and checks that everything else is stored as it was. A second form
    // then removes the space.
    void editingKeepsWhatTheFormDoesNotShow() {
        Devis d = f.quote("1700", QDateTime(QDate(2026, 5, 1), QTime(8, 0)), "Mariage", DevisStatut::signe);
        d.espaceId = "esp-9"; // no longer among the spaces
        d.espaceNom = "Ancienne salle";
        d.acomptePct = 12.6;
        // Neither figure could be typed now, with three decimals in the quantity and one in the
        // price. The line's amount is 2,264 × 1500,4 = 3396,9056, shown rounded as 3 397.
        d.lignes = {{"Chaises", 2.264, 1500.4}};
        d.signatureBase64 = "iVBORw0KGgo=";
        d.signeLe = QDateTime(QDate(2026, 5, 2), QTime(9, 0));
        d.signeParNom = "Awa Koné";
        f.storeDevis({d});
        DevisFormScreen* form = openForm(d);
        QCOMPARE(form->windowTitle(), "Modifier le devis");
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), "12,6");
        // Figures stored before the rules are shown as they are used, the French way.
        QCOMPARE(form->entries()[0]->quantite()->text(), "2,264");
        QCOMPARE(form->entries()[0]->prix()->text(), "1500,4");
        QCOMPARE(form->entries()[0]->findChild<QLabel*>("montantLigne")->text(), fcfa(3397));
        auto* espace = form->findChild<QComboBox*>("espace");
        // Four entries instead of three: the quote's own space is added to the list although it is
        // no longer among the spaces, so that it can stay selected.
        QTRY_COMPARE(espace->count(), 4);
        QCOMPARE(espace->currentText(), "Ancienne salle");

        // Saved as shown, the stored space kept.
        f.type(form, "clientNom", "Awa K.");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        Devis saved = f.storedDevis().value(0);
        QCOMPARE(saved.clientNom, "Awa K.");
        QCOMPARE(saved.acomptePct, 12.6);
        // The lines were not touched, so they are stored with their full decimals and not as the
        // rounded amount or under today's rules.
        QCOMPARE(saved.lignes, d.lignes);
        QCOMPARE(saved.espaceNom, std::optional<QString>("Ancienne salle"));
        QCOMPARE(saved.id, d.id);
        QCOMPARE(saved.reference, d.reference);
        QCOMPARE(saved.createdAt, d.createdAt);
        // Changing the client's name must not undo the signature: the status, the image and the
        // date are all kept.
        QCOMPARE(saved.statut, DevisStatut::signe);
        QCOMPARE(saved.signatureBase64, d.signatureBase64);
        QCOMPARE(saved.signeLe, d.signeLe);

        // "Aucun (à définir)" removes both space fields.
        form = openForm(saved);
        espace = form->findChild<QComboBox*>("espace");
        // The quote just saved still refers to the old space, so that space is listed again in
        // this second form.
        QTRY_COMPARE(espace->count(), 4);
        espace->setCurrentIndex(0);
        // Emitted by hand for the same reason as for a new quote: setting the index does not count
        // as a choice made by the user.
        emit espace->activated(0);
        f.click(form, "enregistrer");
        // Speaks of the second form, since openForm set closed back to false.
        QTRY_VERIFY(closed);
        saved = f.storedDevis().value(0);
        QCOMPARE(saved.espaceId, std::nullopt);
        QCOMPARE(saved.espaceNom, std::nullopt);
        // The key itself must be missing from the JSON, not present with a null value.
        QVERIFY(!saved.toJson().contains("espaceId"));
    }

    // The conditions' and the event's figures: read exactly or refused under
    // the field, and the quote is not kept while one is refused. Empty means
    // only what the field says: nothing here, so it is refused.
    void typedFiguresAreReadOrRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("saved"); // -1: refused
        QTest::addColumn<QString>("refusal");
        // Messages that more than one field uses are named once here; those that belong to one
        // field are written in its cases.
        const QString negative = u"Une valeur négative n'est pas possible"_s;
        const QString decimals = u"Pas de décimales : un nombre entier est attendu"_s;
        const QString tooFew = u"Nombre trop petit : au moins 1"_s;
        const QString unreadable = u"Nombre illisible : des chiffres seulement"_s;
        const QString oneLine = u"Nombre illisible : un seul nombre, sans retour à la ligne"_s;
        const QLocale fr(u"fr_FR"_s);
        // The refusal comes last and defaults to empty, so an accepted case gives only its name,
        // its input and the value to store.
        struct Case {
            const char* name;
            QString input;
            double saved;
            QString refusal = {};
        };
        // The same text may be judged differently by field. "1.000" is 1000 guests, because guests
        // are counted in whole numbers, while a line's quantity refuses it as ambiguous. 0 is too
        // few for guests and days but valid as a deposit, where it means none. The upper limits
        // are tried just past the edge: 100 001 guests, 366 days and 101 percent.
        const QList<std::pair<QString, QList<Case>>> fields{
            {u"nbInvites"_s,
             {{"grouped by a space", u"1 000"_s, 1000},
              {"grouped by a dot", u"1.000"_s, 1000},
              {"blanks and a line break around", u" 250 \n"_s, 250},
              {"unit word", u"250 personnes"_s, -1, unreadable},
              {"letters", u"abc"_s, -1, unreadable},
              {"line break inside", u"150\n200"_s, -1, oneLine},
              {"arabic decimal separator", u"15\u066B5"_s, -1, unreadable},
              {"leading plus", u"+20"_s, -1, unreadable},
              {"trailing comma", u"20,"_s, -1, unreadable},
              {"empty", u""_s, -1, u"Requis"_s},
              {"blanks", u"   "_s, -1, u"Requis"_s},
              {"negative", u"-20"_s, -1, negative},
              {"en dash", u"\u201320"_s, -1, negative},
              {"zero", u"0"_s, -1, tooFew},
              {"decimals", u"2,5"_s, -1, decimals},
              {"huge", u"100 001"_s, -1, u"Nombre trop grand : au plus "_s + fr.toString(100000)}}},
            {u"validiteJours"_s,
             {{"days", u"30"_s, 30},
              {"unit word", u"30 jours"_s, -1, unreadable},
              {"words", u"deux semaines"_s, -1, unreadable},
              {"tab inside", u"15\t30"_s, -1,
               u"Nombre illisible : entre les chiffres, seulement des espaces"_s},
              {"trailing dot", u"30."_s, -1, unreadable},
              {"empty", u""_s, -1, u"Requis"_s},
              {"negative", u"-5"_s, -1, negative},
              {"zero", u"0"_s, -1, tooFew},
              {"a year and a day", u"366"_s, -1, u"Nombre trop grand : au plus 365"_s}}},
            {u"acomptePct"_s,
             {{"none", u"0"_s, 0},
              {"decimals", u"12,5"_s, 12.5},
              {"blanks around", u"  40 \n"_s, 40},
              {"empty", u""_s, -1, u"Requis : 0 sans acompte"_s},
              {"blanks", u"  "_s, -1, u"Requis : 0 sans acompte"_s},
              {"bare mark", u"12,"_s, -1, u"Pourcentage illisible : un nombre comme 30 ou 12,5"_s},
              {"line separator inside", u"1\u20280"_s, -1,
               u"Pourcentage illisible : un nombre comme 30 ou 12,5"_s},
              {"em dash", u"\u201410"_s, -1, negative},
              {"over a hundred", u"101"_s, -1, u"Pourcentage trop grand : au plus 100"_s}}},
        };
        // The 34 cases are each typed and pasted, which makes 68 rows. The tag names the field,
        // the way of entry and the case, so it stays unique although "empty" or "zero" occur under
        // several fields.
        for (const auto& [name, cases] : fields)
            for (bool pasted : {false, true})
                for (const Case& c : cases)
                    QTest::addRow("%s %s %s", qPrintable(name), pasted ? "pasted" : "typed", c.name)
                        << name << pasted << c.input << c.saved << c.refusal;
    }
    void typedFiguresAreReadOrRefused() {
        QFETCH(QString, name);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(double, saved);
        QFETCH(QString, refusal);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        // Everything else is made valid first, so that the figure under test alone decides whether
        // the quote is saved.
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "300 000");
        auto* edit = form->findChild<QLineEdit*>(name);
        // These fields open with default values, and pasting into them without clearing would join
        // the two texts.
        edit->clear();
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            edit->paste();
        } else {
            f.type(form, name, input);
        }
        f.click(form, "enregistrer");
        if (saved < 0) {
            QCOMPARE(error(form, name), refusal);
            // Among the refused rows this picks a single one, the pasted guests with a line break
            // between two numbers, to have one picture of a message in place.
            if (pasted && name == "nbInvites" && input.contains(u'\n') && !input.startsWith(u' ')) {
                f.nav()->resize(860, 600);
                Form::scrollTo(form->findChild<QLabel*>(name + "Erreur"));
                testenv::grabBothThemes(form, u"devis-form-invites-refuse"_s);
            }
            QVERIFY(!closed);
            QCOMPARE(f.storedText(), std::nullopt);
            return;
        }
        QTRY_VERIFY(closed);
        const Devis d = f.storedDevis().value(0);
        // Brings the three fields, whole or decimal, to one double that can be compared with the
        // saved column.
        const double stored = name == "nbInvites"       ? d.nbInvites
                              : name == "validiteJours" ? d.validiteJours
                                                        : d.acomptePct;
        QCOMPARE(stored, saved);
    }

    // The client's phone follows the phone rule: what is no number is refused
    // under it and the quote is not kept; a number read is kept as written.
    void clientPhoneIsReadOrRefused_data() {
        // Both the columns and the rows come from the shared sweep helpers; this table only says
        // which field the phone rule applies to.
        sweep::columns();
        sweep::phoneRows(u"clientTel"_s);
    }
    void clientPhoneIsReadOrRefused() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "300 000");
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        f.click(form, "enregistrer");
        // An undefined expected value marks a text that must be refused, so no separate column is
        // needed for it.
        if (expected.isUndefined()) {
            // Just the presence of a message is checked, as its wording depends on the kind of
            // mistake.
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QVERIFY(!closed);
            QCOMPARE(f.storedText(), std::nullopt);
            return;
        }
        QTRY_VERIFY(closed);
        // The number is not rewritten into a standard form: only the blanks around it go.
        QCOMPARE(f.storedDevis().value(0).clientTel, text.trimmed());
    }

    // A number kept before the rule is shown and kept as it is while
    // untouched; typed over, it is read by the rule.
    void aStoredPhoneIsKeptWhileUntouched_data() {
        // These are forms the phone rule refuses when typed, with dashes, dots or a word after the
        // number.
        QTest::addColumn<QString>("stored");
        QTest::newRow("dashes") << u"07-07-07-07-07"_s;
        QTest::newRow("a word") << u"07 07 07 07 07 (bureau)"_s;
        QTest::newRow("dots") << u"07.07.07.07.07"_s;
    }
    void aStoredPhoneIsKeptWhileUntouched() {
        QFETCH(QString, stored);
        Devis d = f.quote("1800", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        d.clientTel = stored;
        f.storeDevis({d});
        // The raw stored text, taken before the form opens. Comparing it after the save is
        // stricter than comparing quotes, because a change in the way the same quote is written
        // would show too.
        const std::optional<QString> before = f.storedText();
        DevisFormScreen* form = openForm(d);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->findChild<QLineEdit*>("clientTel")->text(), stored);
        QCOMPARE(sweep::messageUnder(form, u"clientTel"_s), QString());
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        QCOMPARE(f.storedDevis().value(0), d);
        QCOMPARE(f.storedText(), before);

        form = openForm(d);
        QTRY_VERIFY(form->isVisible());
        // One more digit makes it a new text, so the exception for the stored number ends and the
        // rule applies.
        f.type(form, "clientTel", stored + u"1"_s);
        f.click(form, "enregistrer");
        QVERIFY(!sweep::messageUnder(form, u"clientTel"_s).isEmpty());
        QVERIFY(!closed);
        // Typed back as stored, it is kept again.
        f.type(form, "clientTel", stored);
        // The field is judged against the stored text and not by whether it was ever edited, so
        // returning to that text lifts the refusal.
        QCOMPARE(sweep::messageUnder(form, u"clientTel"_s), QString());
    }

    // A line is complete or refused under the field that lacks; the total
    // counts only what saving keeps, and is never written as a power of ten.
    void aLineIsCompleteOrRefused_data() {
        // Each row describes the second line of a form whose first line is worth 300 000. A row
        // with a field name must be refused under that field; its amount of 0 is what the line
        // then adds to the total.
        QTest::addColumn<QString>("designation");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("field"); // where the refusal shows; empty: saved
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("montant"); // the line's amount when saved
        const QString lineTooHigh = u"Montant de la ligne trop élevé : au plus "_s + fcfa(999999999999.0);
        QTest::newRow("complete") << "Chaises"
                                  << "2"
                                  << "30 000"
                                  << ""
                                  << "" << 60000.0;
        QTest::newRow("pasted quantity with a blank") << "Chaises"
                                                      << " 2"
                                                      << "30 000"
                                                      << ""
                                                      << "" << 60000.0;
        // The currency word and a line break after the number, as copied from a document, do not
        // stop the price from being read.
        QTest::newRow("pasted price with a line break") << "Chaises"
                                                        << "2"
                                                        << "30 000 FCFA\n"
                                                        << ""
                                                        << "" << 60000.0;
        // With the first line this reaches the limit exactly: 999 999 699 999 + 300 000 = 999 999
        // 999 999, which is still accepted.
        QTest::newRow("total at the maximum") << "Chaises"
                                              << "1"
                                              << "999 999 699 999"
                                              << ""
                                              << "" << 999999699999.0;
        QTest::newRow("no designation") << ""
                                        << "1"
                                        << "300 000"
                                        << "designation"
                                        << "Requis" << 0.0;
        // Blanks alone count as no designation, since they would be trimmed to nothing.
        QTest::newRow("blank designation") << "   "
                                           << "1"
                                           << "300 000"
                                           << "designation"
                                           << "Requis" << 0.0;
        QTest::newRow("emptied quantity") << "Chaises"
                                          << ""
                                          << "1 000"
                                          << "quantite"
                                          << "Requis" << 0.0;
        QTest::newRow("zero quantity") << "Chaises"
                                       << "0"
                                       << "1 000"
                                       << "quantite"
                                       << "La quantité doit être supérieure à 0" << 0.0;
        QTest::newRow("bare mark") << "Chaises"
                                   << "1,"
                                   << "1 000"
                                   << "quantite"
                                   << "Quantité illisible : un nombre comme 2 ou 1,5" << 0.0;
        QTest::newRow("no price") << "Chaises"
                                  << "2"
                                  << ""
                                  << "prixUnitaire"
                                  << "Requis" << 0.0;
        QTest::newRow("leading zero group") << "Chaises"
                                            << "2"
                                            << "0 500"
                                            << "prixUnitaire"
                                            << "Montant illisible : pas de groupe de zéros en tête" << 0.0;
        QTest::newRow("en dash price") << "Chaises"
                                       << "2"
                                       << "\u2013500"
                                       << "prixUnitaire"
                                       << "Un montant ne peut pas être négatif" << 0.0;
        // Each figure is accepted by its own field, but their product is far above the limit for a
        // line; the refusal then goes under the price.
        QTest::newRow("both maxima") << "Chaises"
                                     << "1000000"
                                     << "999 999 999 999"
                                     << "prixUnitaire" << lineTooHigh << 0.0;
    }
    void aLineIsCompleteOrRefused() {
        QFETCH(QString, designation);
        QFETCH(QString, quantite);
        QFETCH(QString, prix);
        QFETCH(QString, field);
        QFETCH(QString, refusal);
        QFETCH(double, montant);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        fillRequired(form);
        // A complete first line, so that a refused second one is not simply reported as a quote
        // without any line.
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "300000");
        f.click(form, "ajouterLigne");
        _LigneEntry* line = form->entries()[1];
        f.type(line, "designation", designation);
        // Both figures are pasted because some rows carry blanks or a line break that must reach
        // the field in one piece.
        for (const auto& [name, text] :
             {std::pair{u"quantite"_s, quantite}, std::pair{u"prixUnitaire"_s, prix}}) {
            auto* edit = line->findChild<QLineEdit*>(name);
            edit->clear();
            QGuiApplication::clipboard()->setText(text);
            edit->paste();
        }
        const QString shown = line->findChild<QLabel*>("montantLigne")->text();
        // An incomplete or refused line shows a dash and not 0, so it cannot be taken for a line
        // that is free.
        QCOMPARE(shown, field.isEmpty() ? fcfa(montant) : u"—"_s);
        // For the complete row this is 300 000 + 60 000 = 360 000; for a refused row it is 300 000
        // alone.
        QCOMPARE(total(form), fcfa(300000 + montant));
        // A large double turned into text carelessly reads like 1e+12; the expected label holds
        // digits, spaces and FCFA, so an "e" betrays that.
        QVERIFY(!total(form).contains(u'e'));
        f.click(form, "enregistrer");
        if (!field.isEmpty()) {
            // Searched from the line, because the first line has message labels with the same
            // names.
            QCOMPARE(line->findChild<QLabel*>(field + "Erreur")->text(), refusal);
            QVERIFY(!closed);
            QCOMPARE(f.storedText(), std::nullopt);
            if (qstrcmp(QTest::currentDataTag(), "both maxima") == 0)
                grabLine(form, line);
            return;
        }
        QTRY_VERIFY(closed);
        const Devis d = f.storedDevis().value(0);
        QCOMPARE(d.lignes.size(), 2);
        QCOMPARE(d.lignes[1].montant(), montant);
        // The stored quote must add up to the total the form was showing, which ties what is saved
        // to what was seen.
        QCOMPARE(d.montantTotal(), 300000 + montant);
    }

    // Lines each within the rule whose sum passes it: refused under the total.
    void aTotalPastTheMaximumIsRefused() {
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        // This line alone is exactly at the limit, so the 1 of the second line is what takes the
        // total past it.
        f.type(form->entries()[0], "prixUnitaire", "999 999 999 999");
        f.click(form, "ajouterLigne");
        f.type(form->entries()[1], "designation", "Traiteur");
        f.type(form->entries()[1], "prixUnitaire", "1");
        QCOMPARE(total(form), fcfa(1000000000000.0));
        // The same amount written out in full, with narrow no-break spaces between the groups and
        // a no-break space before FCFA. The check above uses fcfa on its expected side and would
        // not notice a change in that format.
        QCOMPARE(total(form), u"1\u202F000\u202F000\u202F000\u202F000\u00A0FCFA"_s);
        f.click(form, "enregistrer");
        // The sum belongs to no single line, so its message has a label of its own beside the
        // total.
        QCOMPARE(error(form, "total"), u"Montant total trop élevé : au plus "_s + fcfa(999999999999.0));
        QVERIFY(!closed);
        QCOMPARE(f.storedText(), std::nullopt);
    }

    // A quote stored before the rules, with a quantity of three decimals: the
    // form, the quote's document and a save without a change all keep it as
    // it is used (1,333 × 30 000 = 39 990).
    void aStoredFigureIsKeptAsItIsUsed() {
        Devis d = f.quote("1800", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        // Together the lines give 39 990 + 300 000 = 339 990, the total expected below.
        d.lignes = {{"Chaises", 1.333, 30000}, {"Location salle", 1, 300000}};
        d.acomptePct = 33.333;
        d.nbInvites = 120;
        d.validiteJours = 20;
        f.storeDevis({d});
        const std::optional<QString> before = f.storedText();
        DevisFormScreen* form = openForm(d);
        QTRY_VERIFY(form->isVisible());
        _LigneEntry* line = form->entries()[0];
        QCOMPARE(line->quantite()->text(), "1,333");
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), fcfa(39990));
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), "33,333");
        QCOMPARE(total(form), fcfa(339990));
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        QCOMPARE(f.storedDevis().value(0), d);
        // An untouched form must write back exactly the text it found, including the figures with
        // three decimals.
        QCOMPARE(f.storedText(), before);

        // The document is made from the stored quote, so it checks the whole way from storage to
        // print. Both texts go through flat and are thereby compared in the same form.
        const PdfProbe pdf(
            testenv::wait(DevisPdfGenerator::generateDevis(f.storedDevis().value(0), "Kouassi")));
        const QString text = f.flat(pdf.text());
        QVERIFY2(text.contains(f.flat(u"Chaises 1,333 "_s + fcfa(30000) + u" "_s + fcfa(39990))),
                 qPrintable(text));

        // Once typed over, the figure is read under the rule.
        form = openForm(f.storedDevis().value(0));
        // The earlier line belonged to the closed form, so the pointer must be fetched again.
        line = form->entries()[0];
        f.type(line, "quantite", "1,33");
        // 1,33 × 30 000 = 39 900, where the stored 1,333 gave 39 990.
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), fcfa(39900));
        // Typed back as stored, it is the stored figure again.
        f.type(line, "quantite", "1,333");
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), fcfa(39990));
        // Three decimals again, but not the stored text: the exception covers that one value and
        // not the whole kind.
        f.type(line, "quantite", "1,334");
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), u"—"_s);
        f.click(form, "enregistrer");
        QCOMPARE(line->findChild<QLabel*>("quantiteErreur")->text(),
                 u"Quantité ambiguë : écrivez 1334, ou deux décimales au plus"_s);
        QVERIFY(!closed);
        // The refused save must leave the stored quote alone, with its 1,333 still in place.
        QCOMPARE(f.storedDevis().value(0), d);
    }

    // The longest quantity the rule reads shows whole, its first digit in view.
    void theLongestQuantityShowsWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small laptop") << QSize(1024, 600);
        QTest::newRow("narrow") << QSize(860, 600);
    }
    void theLongestQuantityShowsWhole() {
        QFETCH(QSize, size);
        f.nav()->resize(size);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        QLineEdit* edit = form->entries()[0]->quantite();
        edit->setFocus();
        edit->clear();
        // The cursor's place is the way to learn where the text is drawn, since a line edit
        // scrolls its content sideways without telling.
        const auto cursor = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
        const int start = cursor().left(); // where the text begins, unscrolled
        QTest::keyClicks(edit, "1000000,00");
        // Ten characters: the quantity of one million with two decimals. The three digits before
        // the comma do not make it ambiguous, as just two follow it.
        QCOMPARE(quantityIn(edit).value, std::optional<double>(1000000));
        // The cursor must have moved by the full width of the text. Had the field scrolled to make
        // room, the distance would be shorter and the first digit out of view.
        QCOMPARE(cursor().left() - start, edit->fontMetrics().horizontalAdvance(u"1000000,00"_s));
        QVERIFY(cursor().right() < edit->width());
        // The second, lower height checks that the line can still be brought into view when little
        // room is left.
        for (const int height : {600, 420}) {
            f.nav()->resize(size.width(), height);
            testenv::runPosted();
            Form::scrollTo(form->entries()[0]);
            f.grab(form, u"devis-form-quantite-longue-%1x%2"_s.arg(size.width()).arg(height));
        }
    }

    // The title says whether saving creates the quote or changes a stored one.
    void theTitleSaysCreateOrEdit() {
        const Devis stored = f.quote("1900", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        f.storeDevis({stored});
        // Opened without a quote, even though storage already holds one.
        QCOMPARE(openForm()->windowTitle(), "Nouveau devis");
        // A new quote filled from a prospect.
        QCOMPARE(openForm(Devis::nouveau().copyWith({.clientNom = u"Awa"_s}))->windowTitle(),
                 "Nouveau devis");
        // Both this call and the previous one pass a quote, so the title cannot depend on having
        // received one; what differs is that this quote is stored.
        QCOMPARE(openForm(stored)->windowTitle(), "Modifier le devis");
    }

    void aFailedSaveKeepsTheFormOpen() {
        // The list lacks its closing bracket, so the existing quotes cannot be read when the form
        // tries to add one.
        f.storeText(devis_model::kStorageKey, "[{\"id\": 3}");
        DevisFormScreen* form = openForm();
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "300000");
        f.click(form, "enregistrer");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur : "));
        // The snack bar must carry the error colour, to set a failure apart from a plain notice.
        QCOMPARE(SnackBar::current()->background(), AppColors::error());
        QVERIFY(!closed);
        // The field still has the blanks as typed: trimming is for the stored quote and must not
        // alter a form that stays open.
        QCOMPARE(form->findChild<QLineEdit*>("clientNom")->text(), "  Awa Koné ");
        // The unreadable text is left in place and not replaced by a list holding just the new
        // quote, which would lose the others for good.
        QCOMPARE(f.storedText(), std::optional<QString>("[{\"id\": 3}"));
    }

    // Names that look like HTML must appear character by character. Qt widgets that detect rich
    // text would otherwise show bold letters or try to load the image.
    void aHostileNameStaysText() {
        Devis d = f.quote("1", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        d.espaceId = "x";
        d.espaceNom = "<img src=/etc/x.png><b>X</b>";
        d.lignes = {{"<b>Gras</b>", 1, 10}};
        DevisFormScreen* form = openForm(d);
        QCOMPARE(form->entries()[0]->designation()->text(), "<b>Gras</b>");
        auto* espace = form->findChild<QComboBox*>("espace");
        // Spaces not read yet: "Aucun" alone, the stored space shown in its place.
        QCOMPARE(espace->count(), 1);
        // Index -1 means no choice, the state in which a combo box shows its placeholder; "Aucun"
        // must not look selected while the quote does have a space.
        QCOMPARE(espace->currentIndex(), -1);
        QCOMPARE(espace->placeholderText(), "<img src=/etc/x.png><b>X</b>");
        f.backend().failNext(500, "/event/espaces", 10);
        f.grab(form, "devis-form-hostile");
    }
};

// Makes the program's main with a QApplication and runs the class. The moc include after it is
// needed because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstDevisFormScreen)
#include "tst_devis_form_screen.moc"
