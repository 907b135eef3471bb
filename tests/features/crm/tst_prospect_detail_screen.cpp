/*
 * Opens the detail screen on one stored prospect, acts on it as a user would, and checks both the
 * screen and the list read back from the device. The quote routes are installed beside the CRM
 * ones because creating or viewing a quote goes through the real quote screens. Sheets, dialogs
 * and pickers answer after they close, so a check that nothing changed first runs the posted
 * events; without that it could pass before the answer is handled. The fixed clock decides which
 * follow-ups are overdue, where the date picker opens and what date a change carries.
 */
#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/notifications/notification_model.h"
#include "crm_fixture.h"
#include "features/crm/crm_routes.h"
#include "features/crm/screens/prospect_detail_screen.h"
#include "features/crm/screens/prospect_form_screen.h"
#include "features/devis/devis_routes.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/reservations/screens/date_time_picker.h"
#include "support/posted_events.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"

#include <QCalendarWidget>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The present for every test here: changes are stamped with it, and the picker's first day and
// default day are counted from it.
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 0));

// A star marks the selected chip, as in "nouveau*", so one comparison covers which chips exist,
// their order and the selection.
QStringList chipsShown(ProspectDetailScreen* screen) {
    QStringList out;
    for (auto* chip : screen->findChildren<QPushButton*>("chip"))
        out << chip->property("etape").toString() + (chip->property("selected").toBool() ? "*" : "");
    return out;
}

// Null when the stage has no chip. Callers click the result directly, so ask only for the four
// running stages.
QPushButton* chip(ProspectDetailScreen* screen, const QString& etape) {
    for (auto* c : screen->findChildren<QPushButton*>("chip"))
        if (c->property("etape").toString() == etape)
            return c;
    return nullptr;
}

// A widget that does not exist and one that is hidden both count as not shown.
bool has(QWidget* screen, const char* name) {
    auto* w = screen->findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisible();
}

} // namespace

class TstProspectDetailScreen : public QObject {
    Q_OBJECT

    CrmFixture f;

    ProspectDetailScreen* open(const QString& id) {
        auto* screen = f.open(new ProspectDetailScreen(id));
        return screen;
    }
    static bool shows(ProspectDetailScreen* screen) { return screen->prospect().has_value(); }
    // The picker on top once it shows, or null.
    DatePickerPanel* picker() { return testenv::overlayOf<DatePickerPanel>(f.nav()); }

private slots:
    // Runs before each data row as well, so every row starts with its own storage, routes and
    // clock.
    void init() {
        f.start();
        crm_routes::install();
        devis_routes::install();
        app_clock::setClock(std::make_unique<ManualClock>(kNow));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // Two different causes, an empty list and a record with nothing but an id, must end in the
    // same message with no edit or delete button.
    void unknownOrUnreadable_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("no such id") << "[]";
        QTest::newRow("damaged list") << "[{\"id\":\"p1\"}]";
    }
    void unknownOrUnreadable() {
        QFETCH(QString, stored);
        f.storeText(prospect_model::kStorageKey, stored);
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(has(screen, "introuvable"));
        QCOMPARE(screen->findChild<QLabel*>("introuvable")->text(), "Prospect introuvable");
        QVERIFY(!has(screen, "modifier") && !has(screen, "supprimer"));
    }

    void informationRows_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("rows");
        // The rows are compared as one list, so their order matters as well as their texts.
        QTest::newRow("everything set")
            << true
            << QStringList{"Téléphone=+225 07 07 07 07 07",
                           "Email=awa@ex.ci",
                           "Événement=Mariage Koné",
                           "Espace=Salle Akwaba",
                           "Date souhaitée=14/02/2027",
                           "Budget estimé=" + moneyFormatter("FCFA").format(1500000),
                           "Source=Instagram",
                           "Relance prévue=09/12/2026",
                           "Motif de perte=Date déjà prise"};
        // With no event name, the label of the event type takes its place; "Autre" is what an
        // unset source reads as. The other unset fields give no row at all.
        QTest::newRow("bare") << false << QStringList{"Événement=Baptême", "Source=Autre"};
    }
    void informationRows() {
        QFETCH(bool, full);
        Prospect p = f.prospect("p1", full ? "Awa Koné" : "", EtapePipeline::contacte);
        // Set in both cases: the full prospect must show its event name instead of this type.
        p.typeEvenement = "bapteme";
        if (full) {
            p.telephone = "+225 07 07 07 07 07";
            p.email = "awa@ex.ci";
            p.nomEvenement = "Mariage Koné";
            p.espaceId = "esp-1";
            p.espaceNom = "Salle Akwaba";
            p.dateSouhaitee = QDateTime(QDate(2027, 2, 14), QTime(0, 0));
            p.budgetEstime = 1500000;
            p.source = SourceProspect::instagram;
            // Midnight of the day before the fixed present, hence overdue and expected in the
            // error colour.
            p.relanceLe = QDateTime(QDate(2026, 12, 9), QTime(0, 0));
            p.motifPerte = MotifPerte::datePrise;
            p.notes = "Rappeler après 18h";
        }
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        QStringList rows;
        for (const auto& [label, value] : screen->infoRows())
            rows << label + "=" + value;
        QTEST(rows, "rows");
        // A prospect without a name falls back to a generic title.
        QCOMPARE(screen->windowTitle(), full ? "Awa Koné" : "Prospect");
        QCOMPARE(has(screen, "notes"), full);
        QCOMPARE(has(screen, "whatsapp"), full);
        // The overdue follow-up and the loss reason read in the error colour.
        const AppColorsData c = AppColors::of(screen);
        // The value labels share one object name; the "libelle" property tells which row each
        // belongs to.
        for (auto* value : screen->findChildren<QLabel*>("valeur")) {
            const QString label = value->property("libelle").toString();
            const bool alert = label == "Relance prévue" || label == "Motif de perte";
            QVERIFY2(value->styleSheet().contains((alert ? c.error : c.textPrimary).name()),
                     qPrintable(label));
        }
        f.nav()->resize(820, 900);
        if (full)
            f.grab(f.nav(), "prospect-detail");
    }

    void chipsMoveBetweenActiveStages() {
        Prospect p = f.prospect("p1", "Awa");
        // A loss reason on a running prospect, as left behind by an earlier loss, to see that a
        // change of stage keeps it.
        p.motifPerte = MotifPerte::tropCher;
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        QCOMPARE(chipsShown(screen), (QStringList{"nouveau*", "contacte", "devisEnvoye", "negociation"}));
        // The current stage's chip does nothing.
        QTest::mouseClick(chip(screen, "nouveau"), Qt::LeftButton);
        testenv::runPosted(); // the click is handled
        // A save would have moved this date from 1 December to the fixed present, so an unchanged
        // date shows that nothing was written.
        QCOMPARE(f.stored("p1")->updatedAt, p.updatedAt);
        QTest::mouseClick(chip(screen, "negociation"), Qt::LeftButton);
        QTRY_COMPARE(f.stored("p1")->etape, EtapePipeline::negociation);
        QCOMPARE(f.stored("p1")->updatedAt, kNow);
        QTRY_COMPARE(chipsShown(screen), (QStringList{"nouveau", "contacte", "devisEnvoye", "negociation*"}));
        QCOMPARE(screen->findChild<QWidget*>("etapeActuelle")->property("etape").toString(), "negociation");
        // A loss reason stays once set.
        QCOMPARE(f.stored("p1")->motifPerte, MotifPerte::tropCher);
    }

    // Winning closes the prospect: the follow-up is cleared, the won and lost buttons go and a
    // notification is added. Choosing a running stage afterwards opens it again and brings the
    // buttons back.
    void wonThenBackToAnActiveStage() {
        Prospect p = f.prospect("p1", "Awa Koné", EtapePipeline::negociation);
        p.relanceLe = kNow.addDays(3);
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "gagne");
        QTRY_COMPARE(f.stored("p1")->etape, EtapePipeline::gagne);
        QVERIFY(!f.stored("p1")->relanceLe);
        QTRY_VERIFY(!has(screen, "gagne") && !has(screen, "perdu"));
        QTRY_VERIFY(!notification_model::loadNotifications().isEmpty());
        // The newest notification is expected at the head of the list, ahead of any that was there
        // before.
        const AppNotification n = notification_model::loadNotifications().first();
        QCOMPARE(n.titre, "Prospect gagné 🎉");
        // The name goes through `isolated`, which adds invisible direction marks; a plain
        // concatenation would not match.
        QCOMPARE(n.message, isolated(u"Awa Koné"_s) + " est désormais un client. Bravo !");
        QCOMPARE(n.type, NotifType::prospect);
        QCOMPARE(n.route, "prospect:p1");
        // Every chip of a won prospect can be tapped.
        QCOMPARE(chipsShown(screen), (QStringList{"nouveau", "contacte", "devisEnvoye", "negociation"}));
        QTest::mouseClick(chip(screen, "contacte"), Qt::LeftButton);
        QTRY_COMPARE(f.stored("p1")->etape, EtapePipeline::contacte);
        QTRY_VERIFY(has(screen, "gagne") && has(screen, "perdu"));
    }

    // A loss is saved only once a reason is chosen, so the test first closes the sheet without an
    // answer and then opens it again to pick one.
    void lostWithAReason() {
        Prospect p = f.prospect("p1", "Awa", EtapePipeline::contacte);
        p.relanceLe = kNow.addDays(3);
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        // Closing the sheet chooses nothing.
        f.click(screen, "perdu");
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        QCOMPARE(sheet->title()->text(), "Motif de la perte");
        QStringList labels;
        for (auto* row : sheet->findChildren<QPushButton*>("motif"))
            labels << row->text();
        QCOMPARE(labels, (QStringList{"Budget trop élevé", "Date déjà prise", "Parti chez un concurrent",
                                      "Sans suite", "Autre"}));
        // Closes the sheet as a back gesture would, without any reason chosen.
        f.nav()->pop();
        testenv::runPosted(); // the sheet's answer is handled
        QCOMPARE(f.stored("p1")->etape, EtapePipeline::contacte);
        f.click(screen, "perdu");
        sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        // The rows share one object name, so the reason is found by its text.
        for (auto* row : sheet->findChildren<QPushButton*>("motif"))
            if (row->text() == "Parti chez un concurrent")
                QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(f.stored("p1")->etape, EtapePipeline::perdu);
        QCOMPARE(f.stored("p1")->motifPerte, MotifPerte::concurrent);
        // The follow-up set three days ahead must go, as it does for a won prospect.
        QVERIFY(!f.stored("p1")->relanceLe);
        // Unlike a win, a loss adds no notification.
        QVERIFY(notification_model::loadNotifications().size() <= 1); // the welcome one at most
    }

    void whatsAppText_data() {
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("evenement");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // The plus sign, the spaces and the hyphen are dropped, leaving the digits: "+225 07 07-07
        // 07 07" becomes "2250707070707".
        QTest::newRow("plus, country code and spaces")
            << "+225 07 07-07 07 07"
            << "Mariage Koné"
            << "/2250707070707"
            << "Bonjour " + isolated("Awa") + ", concernant votre projet « " + isolated("Mariage Koné") +
                   " », je reviens vers vous.";
        // A number without a country code is passed on as it is, none being added, and the
        // sentence falls back to a wording without the event name.
        QTest::newRow("no event name")
            << "0707070707"
            << ""
            << "/0707070707"
            << "Bonjour " + isolated("Awa") + ", concernant votre projet d'événement, je reviens vers vous.";
    }
    void whatsAppText() {
        QFETCH(QString, telephone);
        QFETCH(QString, evenement);
        Prospect p = f.prospect("p1", "Awa");
        p.telephone = telephone;
        p.nomEvenement = evenement;
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "whatsapp");
        // Checked without polling: the link must have been opened by the time the click returns.
        QCOMPARE(f.env.urls->opened.size(), 1);
        const QUrl link = f.env.urls->opened.last();
        QCOMPARE(link.host(), "wa.me");
        QTEST(link.path(), "path");
        QTEST(f.lastWhatsAppText(), "text");
        // Nothing is said when WhatsApp cannot open.
        f.env.urls->unavailable = true;
        f.click(screen, "whatsapp");
        QVERIFY(testenv::shownSnack().isEmpty());
    }

    // A quote made from the prospect through the real quote form, linked back.
    void quoteCreatedAndLinked_data() {
        QTest::addColumn<int>("etape");
        QTest::addColumn<int>("after");
        // A new quote carries the two earliest stages forward to "devisEnvoye", skipping
        // "contacte" when starting from "nouveau".
        QTest::newRow("nouveau moves on") << int(EtapePipeline::nouveau) << int(EtapePipeline::devisEnvoye);
        QTest::newRow("contacte moves on") << int(EtapePipeline::contacte) << int(EtapePipeline::devisEnvoye);
        // Already past "devisEnvoye", so linking a quote must not pull the prospect back.
        QTest::newRow("negociation stays")
            << int(EtapePipeline::negociation) << int(EtapePipeline::negociation);
    }
    // The stages travel through the data table as int, hence the casts here and in the final
    // comparison.
    void quoteCreatedAndLinked() {
        QFETCH(int, etape);
        Prospect p = f.prospect("p1", "Awa Koné", EtapePipeline(etape), 900000);
        p.telephone = "0707070707";
        p.email = "awa@ex.ci";
        p.typeEvenement = "anniversaire";
        p.nomEvenement = "Anniversaire d'Awa";
        p.espaceId = "esp-2";
        p.espaceNom = "Jardin Cocody";
        // A wished date and a budget are set on purpose, so that their absence from the draft
        // below means something.
        p.dateSouhaitee = kNow.addMonths(2);
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "creerDevis");
        DevisFormScreen* form = nullptr;
        // The assignment sits inside the polled condition: each attempt reads the current page
        // again, and `form` is set once the quote form is on top.
        QTRY_VERIFY((form = qobject_cast<DevisFormScreen*>(f.nav()->currentPage())));
        QCOMPARE(form->windowTitle(), "Nouveau devis"); // not on the device yet: saving creates it
        const Devis draft = form->draft();
        QCOMPARE(draft.clientNom, "Awa Koné");
        QCOMPARE(draft.clientTel, "0707070707");
        QCOMPARE(draft.clientEmail, "awa@ex.ci");
        QCOMPARE(draft.typeEvenement, "anniversaire");
        QCOMPARE(draft.nomEvenement, "Anniversaire d'Awa");
        QCOMPARE(draft.espaceId, "esp-2");
        QVERIFY(!draft.dateDebut); // the wished date is not copied, nor the budget
        QCOMPARE(draft.montantTotal(), 0.0);
        f.type(form->entries().first(), "designation", "Location jardin");
        f.type(form->entries().first(), "prixUnitaire", "400000");
        f.click(form, "enregistrer");
        // Saving must return to the same detail screen, not to a new one or to the quote's own
        // page.
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        QCOMPARE(f.storedDevis().size(), 1);
        // The test does not choose the quote's id, so it is read from the stored quote and then
        // compared with the link on the prospect.
        const QString devisId = f.storedDevis().first().id;
        QTRY_COMPARE(f.stored("p1")->devisId, devisId);
        QTEST(int(f.stored("p1")->etape), "after");
        QTRY_VERIFY(has(screen, "voirDevis") && !has(screen, "creerDevis"));
        // The linked quote opens; once deleted, its detail says so.
        f.click(screen, "voirDevis");
        DevisDetailScreen* detail = nullptr;
        QTRY_VERIFY((detail = qobject_cast<DevisDetailScreen*>(f.nav()->currentPage())));
        QTRY_VERIFY(detail->devis().has_value());
        QCOMPARE(detail->devis()->id, devisId);
        f.nav()->pop();
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        // Removes the quote from storage without going through the screens. The provider must be
        // invalidated as well, or the app could keep serving the list it has already loaded.
        f.storeDevis({});
        providers().invalidate(devisProvider);
        f.click(screen, "voirDevis");
        // The prospect still holds the id of the deleted quote, so its button still opens the
        // quote's page, which has to report that nothing was found.
        QTRY_VERIFY((detail = qobject_cast<DevisDetailScreen*>(f.nav()->currentPage())));
        QTRY_VERIFY(detail->findChild<QWidget*>("introuvable") &&
                    detail->findChild<QWidget*>("introuvable")->isVisible());
    }

    void leavingTheQuoteFormChangesNothing() {
        f.storeProspects({f.prospect("p1", "Awa")});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "creerDevis");
        QTRY_VERIFY(qobject_cast<DevisFormScreen*>(f.nav()->currentPage()));
        f.nav()->pop();
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        // Without this the checks below could run before the form's empty answer reaches the
        // screen, and would prove nothing.
        testenv::runPosted(); // the form's answer is handled
        QVERIFY(!f.stored("p1")->devisId);
        QCOMPARE(f.stored("p1")->etape, EtapePipeline::nouveau);
        QVERIFY(f.storedDevis().isEmpty());
    }

    // The day the follow-up picker opens on, and what a chosen day stores.
    void followUpPicker_data() {
        QTest::addColumn<QDateTime>("relance"); // invalid: none
        QTest::addColumn<QDate>("opensOn");
        QTest::addColumn<int>("etape");
        // 10 December plus three days gives the 13th.
        QTest::newRow("none: three days ahead")
            << QDateTime() << QDate(2026, 12, 13) << int(EtapePipeline::nouveau);
        QTest::newRow("next week") << QDateTime(QDate(2026, 12, 17), QTime(0, 0)) << QDate(2026, 12, 17)
                                   << int(EtapePipeline::contacte);
        // The stored day lies before the picker's minimum, so it opens on today, 10 December,
        // instead.
        QTest::newRow("in the past: today") << QDateTime(QDate(2026, 11, 2), QTime(0, 0))
                                            << QDate(2026, 12, 10) << int(EtapePipeline::negociation);
        QTest::newRow("won prospects too") << QDateTime() << QDate(2026, 12, 13) << int(EtapePipeline::gagne);
    }
    void followUpPicker() {
        QFETCH(QDateTime, relance);
        QFETCH(QDate, opensOn);
        QFETCH(int, etape);
        Prospect p = f.prospect("p1", "Awa", EtapePipeline(etape));
        if (relance.isValid())
            p.relanceLe = relance;
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "planifierRelance");
        DatePickerPanel* panel = picker();
        QVERIFY(panel);
        QCOMPARE(panel->calendar()->selectedDate(), opensOn);
        // The range runs from today to 1 January 2028. The first bound follows the clock, so it
        // moves if `kNow` is changed.
        QCOMPARE(panel->calendar()->minimumDate(), QDate(2026, 12, 10));
        QCOMPARE(panel->calendar()->maximumDate(), QDate(2028, 1, 1));
        panel->calendar()->setSelectedDate(QDate(2027, 1, 5));
        f.click(panel, "ok");
        // A chosen day is stored at midnight, whatever the time of the clock.
        QTRY_COMPARE(f.stored("p1")->relanceLe, QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
        // Planning a follow-up must leave the stage alone, for a won prospect too.
        QCOMPARE(int(f.stored("p1")->etape), etape);
        // A cancelled picker changes nothing.
        f.click(screen, "planifierRelance");
        QVERIFY((panel = picker()));
        // Another day is selected before cancelling, so a picker that stored its selection anyway
        // would show up as 1 March.
        panel->calendar()->setSelectedDate(QDate(2027, 3, 1));
        f.click(panel, "annuler");
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the picker's answer is handled
        QCOMPARE(f.stored("p1")->relanceLe, QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
    }

    // Cancels first, then confirms. The second prospect and the linked quote are there to show
    // that the deletion touches nothing but the chosen record.
    void deleteAfterConfirmation() {
        Prospect p = f.prospect("p1", "Awa");
        p.devisId = "d1";
        f.storeProspects({p, f.prospect("p2", "Autre")});
        f.storeDevis({f.quote("d1", kNow)});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "supprimer");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(), "Supprimer ce prospect ?");
        f.click(dialog, "annuler");
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.storedProspects().size(), 2);
        // The screen may be destroyed once it leaves the navigator. The guarded pointer turns null
        // in that case, so the check below accepts both a destroyed screen and one merely removed.
        QPointer<ProspectDetailScreen> alive(screen);
        f.click(screen, "supprimer");
        QVERIFY((dialog = testenv::overlayOf<SheetScaffold>(f.nav())));
        f.click(dialog, "confirmer");
        QTRY_VERIFY(!f.stored("p1"));
        QTRY_VERIFY(!alive || !f.nav()->contains(alive));
        QCOMPARE(f.storedProspects().size(), 1);
        QCOMPARE(f.storedDevis().size(), 1); // the linked quote stays
    }

    // The list became unreadable while the question was open: nothing is
    // written, the screen stays and says why.
    void failedDeletionIsShown() {
        f.storeProspects({f.prospect("p1", "Awa")});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "supprimer");
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        // Replaces the list behind the open dialog; invalidating the provider then drops the copy
        // loaded earlier, so the deletion meets the unreadable text.
        f.storeText(prospect_model::kStorageKey, "[{");
        providers().invalidate(prospectsProvider);
        f.click(dialog, "confirmer");
        QTRY_VERIFY(testenv::shownSnack().startsWith("Erreur : "));
        QVERIFY(f.nav()->contains(screen));
        // Compared as raw text, since the list can no longer be parsed. Writing a fresh list here
        // would destroy whatever could still be recovered from it.
        QCOMPARE(f.storedText(prospect_model::kStorageKey).value(), "[{");
    }

    void editOpensTheForm() {
        f.storeProspects({f.prospect("p1", "Awa", EtapePipeline::contacte, 1500000)});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        f.click(screen, "modifier");
        ProspectFormScreen* form = nullptr;
        QTRY_VERIFY((form = qobject_cast<ProspectFormScreen*>(f.nav()->currentPage())));
        QCOMPARE(form->windowTitle(), "Modifier");
        // The field holds plain digits, with no grouping, decimals or currency, unlike the
        // formatted amount in the information rows.
        QCOMPARE(form->findChild<QLineEdit*>("budget")->text(), "1500000");
        f.type(form, "nom", "Awa Traoré");
        f.click(form, "enregistrer");
        QTRY_COMPARE(f.nav()->currentPage(), screen);
        // The screen was open underneath the form, so its title has to follow the saved change
        // without being opened again.
        QTRY_COMPARE(screen->windowTitle(), "Awa Traoré");
    }

    void hostileName() {
        Prospect p = f.prospect("p1", "<img src=/etc/x.png><b>X</b>");
        p.notes = "<b>gras</b>";
        f.storeProspects({p});
        ProspectDetailScreen* screen = open("p1");
        QTRY_VERIFY(shows(screen));
        // A QLabel left on its default format guesses from the text and may render tags, so each
        // label containing "<" must be set to plain text explicitly. Going through all labels
        // covers the name and the notes wherever they appear.
        for (auto* label : screen->findChildren<QLabel*>())
            if (label->text().contains("<"))
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TstProspectDetailScreen)
#include "tst_prospect_detail_screen.moc"
