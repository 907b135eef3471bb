#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "devis_fixture.h"
#include "features/devis/devis_display.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/options_picker_sheet.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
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

class TstDevisFormScreen : public QObject {
    Q_OBJECT

    DevisFixture f;
    QVariant closedWith;
    bool closed = false;

    // The form above a blank page; its result is kept when it closes.
    DevisFormScreen* openForm(std::optional<Devis> devis = std::nullopt) {
        auto* form = new DevisFormScreen(devis);
        closed = false;
        closedWith = {};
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
        const QString name =
            u"devis-form-quantite-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        for (const QSize size : {QSize(1024, 600), QSize(860, 600)}) {
            f.nav()->resize(size);
            testenv::runPosted();
            Form::scrollTo(line);
            f.grab(form, name + u"-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
        f.nav()->resize(1024, 600);
    }
    static QString total(DevisFormScreen* form) { return form->findChild<QLabel*>("total")->text(); }
    static QString error(DevisFormScreen* form, const QString& name) {
        return form->findChild<QLabel*>(name + "Erreur")->text();
    }
    void fillRequired(DevisFormScreen* form) {
        f.type(form, "clientNom", "  Awa Koné ");
        f.type(form, "clientTel", "0707070707");
        f.type(form, "nomEvenement", "Mariage Koné");
    }
    // Picks a day, then a time or a dismissed time picker (none).
    void pick(DevisFormScreen* form, bool debut, const QDate& day, std::optional<QTime> time) {
        _DateTile* tile = debut ? form->debutTile() : form->finTile();
        const std::optional<QDateTime> before = tile->value();
        QTest::mouseClick(tile, Qt::LeftButton);
        auto* days = testenv::overlayOf<DatePickerPanel>(f.nav());
        QVERIFY(days);
        days->calendar()->setSelectedDate(day);
        QTest::mouseClick(days->findChild<QPushButton*>("ok"), Qt::LeftButton);
        auto* hours = testenv::overlayOf<TimePickerPanel>(f.nav());
        QVERIFY(hours);
        if (time)
            hours->timeEdit()->setTime(*time);
        QTest::mouseClick(hours->findChild<QPushButton*>(time ? "ok" : "annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QTRY_VERIFY(tile->value() != before);
    }
    OptionsPickerSheet* openCatalogue(DevisFormScreen* form) {
        f.click(form, "depuisCatalogue");
        return testenv::overlayOf<OptionsPickerSheet>(f.nav());
    }
    static void tick(OptionsPickerSheet* sheet, int row) {
        QTRY_VERIFY(!sheet->list()->rowRect(row).isEmpty());
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                          sheet->list()->rowRect(row).center());
    }
    static QStringList designations(DevisFormScreen* form) {
        QStringList out;
        for (_LigneEntry* e : form->entries())
            out << e->designation()->text();
        return out;
    }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 6, 1), QTime(9, 30))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    void aNewFormStartsWithTheDefaults() {
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), "Nouveau devis");
        QCOMPARE(form->entries().size(), 1);
        QCOMPARE(form->entries()[0]->designation()->text(), "");
        QCOMPARE(form->entries()[0]->quantite()->text(), "1");
        QCOMPARE(form->entries()[0]->prix()->text(), "");
        QVERIFY(form->entries()[0]->removeButton()->isHidden());
        QCOMPARE(form->findChild<QLineEdit*>("nbInvites")->text(), "50");
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), "30");
        QCOMPARE(form->findChild<QLineEdit*>("validiteJours")->text(), "15");
        QCOMPARE(form->findChild<QPlainTextEdit*>("conditions")->toPlainText(), kDevisConditionsDefaut);
        QCOMPARE(form->findChild<QComboBox*>("typeEvenement")->currentText(), "Mariage");
        QCOMPARE(form->findChild<QComboBox*>("typeEvenement")->count(), 7);
        QCOMPARE(form->debutTile()->valueText(), "Choisir");
        QCOMPARE(total(form), fcfa(0));
        // The spaces fill in once loaded, after "Aucun (à définir)".
        auto* espace = form->findChild<QComboBox*>("espace");
        QTRY_COMPARE(espace->count(), 3);
        QCOMPARE(espace->itemText(0), "Aucun (à définir)");
        QCOMPARE(espace->itemText(2), "Jardin Cocody");
        QCOMPARE(espace->currentIndex(), 0);
        f.grab(form, "devis-form-new");
        f.nav()->resize(420, 800);
        f.grab(form, "devis-form-narrow");
    }

    void requiredFieldsAndLinesAreChecked() {
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        f.click(form, "enregistrer");
        for (const QString name : {"clientNom", "clientTel", "nomEvenement"})
            QCOMPARE(error(form, name), "Requis");
        QCOMPARE(error(form, "clientEmail"), "");
        fillRequired(form);
        f.type(form->entries()[0], "prixUnitaire", "20000"); // a price without a designation
        f.click(form, "enregistrer");
        QCOMPARE(testenv::shownSnack(), "Ajoutez au moins une ligne de prestation.");
        QVERIFY(!closed);
        QCOMPARE(f.storedText(), std::nullopt);
        // A price with cents is refused under it, and the quote is not kept.
        f.type(form->entries()[0], "designation", "Location salle");
        f.type(form->entries()[0], "prixUnitaire", "1 500 000,50");
        QCOMPARE(error(form, "prixUnitaire"), "Pas de décimales : les montants sont en FCFA entiers");
        f.click(form, "enregistrer");
        QVERIFY(!closed);
        QCOMPARE(f.storedText(), std::nullopt);
        QCOMPARE(error(form, "prixUnitaire"), "Pas de décimales : les montants sont en FCFA entiers");
    }

    void theTotalReadsEachLine_data() {
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal comma") << "1,5"
                                       << "20000" << 30000.0;
        QTest::newRow("empty quantity counts 1") << ""
                                                 << "20000" << 20000.0;
        QTest::newRow("unreadable price counts 0") << "2"
                                                   << "1.2.3" << 0.0;
        QTest::newRow("decimal point") << "2.5"
                                       << "10000" << 25000.0;
        QTest::newRow("grouped price") << "2"
                                       << "25 000" << 50000.0;
        QTest::newRow("price with cents counts 0") << "1"
                                                   << "1,5" << 0.0;
        QTest::newRow("two decimals") << "1,25"
                                      << "10000" << 12500.0;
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
        f.type(first, "quantite", quantite);
        f.type(first, "prixUnitaire", prix);
        QCOMPARE(form->_total(), expected);
        // A line without a designation still counts in the total.
        f.click(form, "ajouterLigne");
        QCOMPARE(form->entries().size(), 2);
        QVERIFY(!form->entries()[0]->removeButton()->isHidden());
        f.type(form->entries()[1], "prixUnitaire", "1000");
        QCOMPARE(total(form), fcfa(expected + 1000));
        // Letters are refused by the quantity and price fields.
        QTest::keyClicks(form->entries()[1]->prix(), "ab");
        QCOMPARE(form->entries()[1]->prix()->text(), "1000");
        QTest::mouseClick(form->entries()[1]->removeButton(), Qt::LeftButton);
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
        struct Case {
            const char* name;
            QString quantite;
            QString refusal;
            double saved;
        };
        const QList<Case> cases{
            {"whole", u"3"_s, {}, 3},
            {"comma", u"1,5"_s, {}, 1.5},
            {"point", u"2.25"_s, {}, 2.25},
            {"long", u"1250,25"_s, {}, 1250.25},
            {"comma thousands", u"1,000"_s, u"Quantité ambiguë : écrivez 1000 ou 1"_s, -1},
            {"dot thousands", u"1.000"_s, u"Quantité ambiguë : écrivez 1000 ou 1"_s, -1},
            {"three decimals", u"1,333"_s, u"Quantité ambiguë : écrivez 1333 ou 1,33"_s, -1},
            {"two dots", u"1.5.0"_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
            {"two commas", u"2,,5"_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
            {"comma alone", u","_s, u"Quantité illisible : un nombre comme 2 ou 1,5"_s, -1},
        };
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
        f.nav()->resize(1024, 600);
        DevisFormScreen* form = openForm();
        QTRY_VERIFY(form->isVisible());
        fillRequired(form);
        _LigneEntry* line = form->entries()[0];
        f.type(line, "designation", "Chaises");
        f.type(line, "prixUnitaire", "1000");
        QLineEdit* edit = line->quantite();
        edit->clear();
        if (pasted) {
            QGuiApplication::clipboard()->setText(quantite);
            edit->paste();
        } else {
            QTest::keyClicks(edit, quantite);
        }
        QCOMPARE(edit->text(), quantite);
        QCOMPARE(error(form, "quantite"), refusal);
        QCOMPARE(line->findChild<QLabel*>("montantLigne")->text(), montant);
        // The field shows its whole text.
        QVERIFY(edit->fontMetrics().horizontalAdvance(u"1250,25"_s) + 16 <= edit->width());
        f.click(form, "enregistrer");
        if (saved < 0) {
            QVERIFY(!closed);
            QCOMPARE(f.storedText(), std::nullopt);
            QCOMPARE(error(form, "quantite"), refusal);
            if (!pasted)
                grabLine(form, line);
            return;
        }
        if (!pasted && quantite == u"1250,25"_s)
            grabLine(form, line);
        QTRY_VERIFY(closed);
        const Devis stored = f.storedDevis().value(0);
        QCOMPARE(stored.lignes.value(0).quantite, saved);
        QCOMPARE(devis_display::quantite(stored.lignes.value(0).quantite),
                 QString(quantite).replace(u'.', u','));
    }

    void createsAQuoteFromTypedLinesAndOptions() {
        DevisFormScreen* form = openForm();
        QTRY_COMPARE(form->findChild<QComboBox*>("espace")->count(), 3);
        fillRequired(form);
        f.type(form, "clientEmail", "awa@ex.ci");
        form->findChild<QComboBox*>("typeEvenement")->setCurrentIndex(3);
        f.type(form, "nbInvites", "abc"); // unreadable: 50
        auto* espace = form->findChild<QComboBox*>("espace");
        espace->setCurrentIndex(1);
        emit espace->activated(1);
        pick(form, true, QDate(2026, 6, 14), QTime(10, 0));
        QCOMPARE(form->finTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(18, 0))));
        QCOMPARE(form->debutTile()->valueText(), "14/06/26 10:00");

        // Options into a form whose only line is blank replace it.
        OptionsPickerSheet* sheet = openCatalogue(form);
        QVERIFY(sheet);
        QCOMPARE(sheet->list()->count(), 4);
        tick(sheet, 2);
        tick(sheet, 0);
        tick(sheet, 3);
        tick(sheet, 3); // unticked again
        QCOMPARE(sheet->list()->paintedRow(0)["detail"].text, "Traiteur · " + fcfa(500000));
        f.grab(sheet, "devis-options-sheet");
        f.click(sheet, "ajouterAuDevis");
        QTRY_COMPARE(designations(form), QStringList({"Buffet 3 services", "DJ + sono (6h)"}));
        QCOMPARE(form->entries()[0]->prix()->text(), "500000");
        QCOMPARE(form->entries()[1]->quantite()->text(), "1");
        f.click(form, "ajouterLigne");
        f.type(form->entries()[2], "designation", "  Location salle ");
        f.type(form->entries()[2], "quantite", "1,5");
        f.type(form->entries()[2], "prixUnitaire", "200000");
        QCOMPARE(total(form), fcfa(1000000));
        f.type(form, "acomptePct", "12,5");
        f.type(form, "validiteJours", "");
        f.grab(form, "devis-form-filled");
        QScrollBar* scroll = form->findChild<QScrollArea*>()->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        f.grab(form, "devis-form-lines");

        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        const QList<Devis> stored = f.storedDevis();
        QCOMPARE(stored.size(), 1);
        const Devis& d = stored[0];
        QCOMPARE(closedWith.toString(), d.id);
        QCOMPARE(d.clientNom, "Awa Koné");
        QCOMPARE(d.clientEmail, "awa@ex.ci");
        QCOMPARE(d.typeEvenement, "conference");
        QCOMPARE(d.nbInvites, 50);
        QCOMPARE(d.espaceId, std::optional<QString>("esp-1"));
        QCOMPARE(d.espaceNom, std::optional<QString>("Salle Akwaba"));
        QCOMPARE(d.dateDebut, std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(10, 0))));
        QCOMPARE(d.dateFin, std::optional<QDateTime>(QDateTime(QDate(2026, 6, 14), QTime(18, 0))));
        QCOMPARE(d.lignes, QList<LigneDevis>({{"Buffet 3 services", 1, 500000},
                                              {"DJ + sono (6h)", 1, 200000},
                                              {"Location salle", 1.5, 200000}}));
        QCOMPARE(d.acomptePct, 12.5);
        QCOMPARE(d.validiteJours, 15);
        QCOMPARE(d.statut, DevisStatut::brouillon);
        QVERIFY(d.reference.startsWith("DEV-"));
    }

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
        f.nav()->pop();
        QTRY_VERIFY(!f.nav()->currentOverlay());
        sheet = openCatalogue(form);
        QVERIFY(sheet);
        f.click(sheet, "ajouterAuDevis");
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(form->entries().size(), 2);
    }

    void anEmptyOrUnreadableCatalogueSaysSo_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "[]";
        QTest::newRow("unreadable") << "{\"not\": \"a list\"}";
    }
    void anEmptyOrUnreadableCatalogueSaysSo() {
        QFETCH(QString, stored);
        f.storeText(option_model::kStorageKey, stored);
        DevisFormScreen* form = openForm();
        f.click(form, "depuisCatalogue");
        QTRY_COMPARE(testenv::shownSnack(),
                     "Aucune option dans le catalogue. Créez-en depuis « Ventes additionnelles ».");
        QVERIFY(!f.nav()->currentOverlay());
        QCOMPARE(f.storedText(option_model::kStorageKey), std::optional<QString>(stored));
    }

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
        form->setFin(fin);
        pick(form, true, day, QTime(10, 0));
        QCOMPARE(form->finTile()->value(), std::optional<QDateTime>(expectedFin));
        QCOMPARE(error(form, "fin"), "");
        // An end before the start is shown, refused under it, and not saved.
        pick(form, false, QDate(2026, 6, 2), QTime(8, 15));
        QCOMPARE(form->finTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 6, 2), QTime(8, 15))));
        QCOMPARE(error(form, "fin"), "La fin doit suivre le début");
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
        QCOMPARE(error(form, "fin"), "");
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
        QCOMPARE(days->calendar()->minimumDate(), QDate(2025, 1, 1));
        QCOMPARE(days->calendar()->maximumDate(), QDate(2029, 1, 1));
        QTest::mouseClick(days->findChild<QPushButton*>("annuler"), Qt::LeftButton);
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(form->debutTile()->value(),
                 std::optional<QDateTime>(QDateTime(QDate(2026, 7, 3), QTime(0, 0))));
    }

    void editingKeepsWhatTheFormDoesNotShow() {
        Devis d = f.quote("1700", QDateTime(QDate(2026, 5, 1), QTime(8, 0)), "Mariage", DevisStatut::signe);
        d.espaceId = "esp-9"; // no longer among the spaces
        d.espaceNom = "Ancienne salle";
        d.acomptePct = 12.6;
        d.lignes = {{"Chaises", 2.264, 1500.4}};
        d.signatureBase64 = "iVBORw0KGgo=";
        d.signeLe = QDateTime(QDate(2026, 5, 2), QTime(9, 0));
        d.signeParNom = "Awa Koné";
        f.storeDevis({d});
        DevisFormScreen* form = openForm(d);
        QCOMPARE(form->windowTitle(), "Modifier le devis");
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), "12,6");
        QCOMPARE(form->entries()[0]->quantite()->text(), "2,26"); // the French way, as the rule reads
        QCOMPARE(form->entries()[0]->prix()->text(), "1500");
        auto* espace = form->findChild<QComboBox*>("espace");
        QTRY_COMPARE(espace->count(), 4);
        QCOMPARE(espace->currentText(), "Ancienne salle");

        // Saved as shown, the stored space kept.
        f.type(form, "clientNom", "Awa K.");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        Devis saved = f.storedDevis().value(0);
        QCOMPARE(saved.clientNom, "Awa K.");
        QCOMPARE(saved.acomptePct, 12.6);
        QCOMPARE(saved.lignes, QList<LigneDevis>({{"Chaises", 2.26, 1500}}));
        QCOMPARE(saved.espaceNom, std::optional<QString>("Ancienne salle"));
        QCOMPARE(saved.id, d.id);
        QCOMPARE(saved.reference, d.reference);
        QCOMPARE(saved.createdAt, d.createdAt);
        QCOMPARE(saved.statut, DevisStatut::signe);
        QCOMPARE(saved.signatureBase64, d.signatureBase64);
        QCOMPARE(saved.signeLe, d.signeLe);

        // "Aucun (à définir)" removes both space fields.
        form = openForm(saved);
        espace = form->findChild<QComboBox*>("espace");
        QTRY_COMPARE(espace->count(), 4);
        espace->setCurrentIndex(0);
        emit espace->activated(0);
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        saved = f.storedDevis().value(0);
        QCOMPARE(saved.espaceId, std::nullopt);
        QCOMPARE(saved.espaceNom, std::nullopt);
        QVERIFY(!saved.toJson().contains("espaceId"));
    }

    void aFailedSaveKeepsTheFormOpen() {
        f.storeText(devis_model::kStorageKey, "[{\"id\": 3}");
        DevisFormScreen* form = openForm();
        fillRequired(form);
        f.type(form->entries()[0], "designation", "Location salle");
        f.click(form, "enregistrer");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur : "));
        QCOMPARE(SnackBar::current()->background(), AppColors::error());
        QVERIFY(!closed);
        QCOMPARE(form->findChild<QLineEdit*>("clientNom")->text(), "  Awa Koné ");
        QCOMPARE(f.storedText(), std::optional<QString>("[{\"id\": 3}"));
    }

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
        QCOMPARE(espace->currentIndex(), -1);
        QCOMPARE(espace->placeholderText(), "<img src=/etc/x.png><b>X</b>");
        f.backend().failNext(500, "/event/espaces", 10);
        f.grab(form, "devis-form-hostile");
    }
};

QTEST_MAIN(TstDevisFormScreen)
#include "tst_devis_form_screen.moc"
