/*
 * Exercises the staff tab of an event and the sheets opened from it: adding, detail and removal,
 * time picking and invitations. Most tests put a JSON list under the preferences key personnel_r1,
 * open the tab, act through named widgets, then compare the tab's counters and painted rows with
 * what is stored afterwards. Invitations go to the fake backend instead, so those tests read its
 * requests. The list has to be stored before the tab opens, except where a test changes it behind
 * the tab's back on purpose.
 */
#include "event_fixture.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/reservations/reservations_routes.h"
#include "features/reservations/screens/reservation_detail_screen.h"
#include "support/screen_grab.h"
#include "support/spin_box_probe.h"
#include "ui/widgets/snack_bar.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimeEdit>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Visibility is taken relative to the tab, so the answer does not depend on whether the tab's own
// ancestors are shown. A name that is not found counts as not shown.
bool shows(EventTab* tab, const QString& name) {
    auto* w = tab->findChild<QWidget*>(name);
    return w && w->isVisibleTo(tab);
}

// Reads back one named part of each row as it is painted, in row order, so a test compares the
// text a user sees rather than the record behind it.
QStringList painted(PersonnelTab* tab, const char* part) {
    QStringList out;
    // Rows are read only once the viewport is wider than 200 px, that is, after layout. If that
    // never happens the result is empty, and a comparison with the expected texts fails.
    if (!testenv::waitFor([tab] { return tab->list()->viewport()->width() > 200; }))
        return out;
    for (int row = 0; row < tab->list()->count(); ++row)
        out << tab->list()->paintedRow(row).value(QString::fromLatin1(part)).text;
    return out;
}

} // namespace

class TstPersonnelTab : public QObject {
    Q_OBJECT

    EventFixture f;

    // Waits until the tab shows either its content or its error, so callers can test both
    // outcomes; nullptr means that neither appeared in time.
    PersonnelTab* openTab(const QJsonObject& record = EventFixture::reservation()) {
        auto* tab = f.open(new PersonnelTab(u"r1"_s, record));
        if (!testenv::waitFor([tab] { return shows(tab, u"contenu"_s) || shows(tab, u"erreur"_s); }))
            return nullptr;
        return tab;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void detailScreenShowsTheTab() {
        reservations_routes::install();
        // The record is in the backend before the screen is pushed, so that the screen can reach
        // its loaded state.
        f.backend().setCollection("/event/reservations", QJsonArray{EventFixture::reservation()});
        auto* screen = new ReservationDetailScreen(u"r1"_s, u"R"_s);
        f.nav()->push(screen);
        QTRY_COMPARE(screen->stateName(), u"loaded"_s);
        auto* tab = qobject_cast<PersonnelTab*>(screen->view()->tab(u"Personnel"_s));
        QVERIFY(tab);
        QCOMPARE(tab->reservationId(), u"r1"_s);
        // The page is found by its title above but selected by position here, so a change in the
        // order of the tabs has to be carried into this index.
        screen->view()->tabBar()->setCurrentIndex(3);
        QTRY_VERIFY(shows(tab, u"aucunMembre"_s));
    }

    void emptyListShowsButtonsAndEmptyText() {
        PersonnelTab* tab = openTab();
        QVERIFY(tab);
        QVERIFY(shows(tab, u"aucunMembre"_s));
        QVERIFY(!shows(tab, u"compteurs"_s));
        QVERIFY(shows(tab, u"ajouter"_s) && shows(tab, u"inviter"_s));
    }

    void countersAndPresenceLines() {
        // One member for each combination of times: planned only, arrived, arrived and left, left
        // without an arrival, and none at all.
        EventFixture::store(
            u"personnel_r1"_s,
            {EventFixture::membre("1", "Attendu", {{"heureArriveePrev", "08:05"}}),
             EventFixture::membre("2", "Present", {{"arriveeReelle", "2026-06-14T08:10:00.000"}}),
             EventFixture::membre(
                 "3", "Parti",
                 {{"arriveeReelle", "2026-06-14T08:00:00.000"}, {"departReelle", "2026-06-14T18:30:00.000"}}),
             EventFixture::membre("4", "Sans", {{"departReelle", "2026-06-14T19:00:00.000"}}),
             EventFixture::membre("5", "Rien")});
        PersonnelTab* tab = openTab();
        QVERIFY(tab);
        // The counters are total, present, left and not arrived. Of the five, only member 2 is
        // present, 3 and 4 have left, and 1 and 5 have not arrived. A departure counts as left
        // even without an arrival.
        QCOMPARE(tab->counters(), (QList<int>{5, 1, 2, 2}));
        // A real time wins over a planned one and a departure over an arrival: member 3 arrived at
        // 08:00 and left at 18:30, and only 18:30 is shown.
        QCOMPARE(painted(tab, "statut"), (QStringList{"Attendu à 08:05", "Présent depuis 08:10",
                                                      "Parti à 18:30", "Parti à 19:00", "Non pointé"}));
        QCOMPARE(painted(tab, "role").first(), u"Sécurité"_s);
    }

    void damagedListShowsTheErrorOnly() {
        // Written as raw text because the point is a list that is valid JSON but whose entry has a
        // numeric id and no name.
        platform::preferences().setString(u"personnel_r1"_s, u"[{\"id\":1}]"_s);
        PersonnelTab* tab = openTab();
        QVERIFY(tab);
        QVERIFY(shows(tab, u"erreur"_s));
        QVERIFY(tab->findChild<QLabel*>(u"erreur"_s)->text().startsWith(u"Erreur : "_s));
        QVERIFY(!shows(tab, u"ajouter"_s));
        // The stored text must stay as it was, since overwriting a list that could not be read
        // would destroy what is left of it.
        QCOMPARE(platform::preferences().getString(u"personnel_r1"_s), u"[{\"id\":1}]"_s);
    }

    void addsAMemberWithoutOptionalKeys() {
        PersonnelTab* tab = openTab();
        QVERIFY(EventFixture::click(tab, u"ajouter"_s));
        auto* sheet = f.overlay<_AddPersonnelSheet>();
        QVERIFY(sheet);
        auto* submit = sheet->findChild<QPushButton*>(u"ajouterMembre"_s);
        QCOMPARE(testenv::shownText(submit), u"Ajouter & générer QR"_s);
        // Spaces alone do not count as a name, so the button stays disabled; the padded name below
        // enables it and is saved trimmed.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"nom"_s), u"   "_s);
        QVERIFY(!submit->isEnabled());
        sheet->findChild<QLineEdit*>(u"nom"_s)->setText(u"  Traoré "_s);
        QVERIFY(submit->isEnabled());
        QVERIFY(EventFixture::click(sheet, u"poste_comptable"_s));
        QCOMPARE(sheet->poste(), RolePersonnel::comptable);
        QVERIFY(EventFixture::click(sheet, u"ajouterMembre"_s));

        // Saving is awaited through the counters: one member in total, not arrived. Only then is
        // the stored list read.
        QTRY_COMPARE(tab->counters(), (QList<int>{1, 0, 0, 1}));
        const QJsonObject saved = EventFixture::stored(u"personnel_r1"_s)[0].toObject();
        QCOMPARE(saved.value("nom").toString(), u"Traoré"_s);
        QCOMPARE(saved.value("prenom").toString(), QString());
        QCOMPARE(saved.value("poste").toString(), u"comptable"_s);
        // The code is built from the event's id and the member's generated id, so the expected
        // value takes the id from the saved record instead of fixing it.
        QCOMPARE(saved.value("codeQr").toString(), u"PERS_r1_"_s + saved.value("id").toString());
        // Fields left blank are absent from the record, not stored as null or as empty strings.
        for (const char* key : {"telephone", "heureArriveePrev", "heureDepartPrev", "arriveeReelle"})
            QVERIFY2(!saved.contains(QLatin1String(key)), key);
        QCOMPARE(painted(tab, "statut"), QStringList{u"Non pointé"_s});
    }

    void plannedTimeIsPicked() {
        PersonnelTab* tab = openTab();
        QVERIFY(EventFixture::click(tab, u"ajouter"_s));
        auto* sheet = f.overlay<_AddPersonnelSheet>();
        QVERIFY(sheet);
        auto* arrival = sheet->findChild<QLineEdit*>(u"arriveePrevue"_s);
        // The time cannot be typed, only picked: a click on the field opens the picker as a
        // further overlay above the form.
        QVERIFY(arrival->isReadOnly());
        QTest::mouseClick(arrival, Qt::LeftButton);
        auto* picker = f.overlay<SheetScaffold>();
        QVERIFY(picker && picker->objectName() == u"choixHeure"_s);
        auto* hour = picker->findChild<QTimeEdit*>(u"heure"_s);
        AppTheme::apply(AppTheme::dark());
        // The hour field's buttons are checked at a small and a larger window size, with the dark
        // theme applied first; the probe returns a description of what is cut, so an empty text is
        // the pass.
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            f.nav()->resize(size);
            QTRY_VERIFY(hour->isVisible());
            // Pending layout work has to run after the resize, or the measurements would be those
            // of the previous size.
            QApplication::processEvents();
            QVERIFY2(testenv::spinButtonsCut(hour).isEmpty(), qPrintable(testenv::spinButtonsCut(hour)));
            testenv::grabBothThemes(picker, u"choix-heure-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
        // Set without a leading zero and expected as 08:05, both in the form and in the painted
        // status.
        hour->setTime(QTime(8, 5));
        QVERIFY(EventFixture::click(picker, u"ok"_s));
        QTRY_COMPARE(arrival->text(), u"08:05"_s);
        sheet->findChild<QLineEdit*>(u"nom"_s)->setText(u"Kouassi"_s);
        QVERIFY(EventFixture::click(sheet, u"ajouterMembre"_s));
        QTRY_COMPARE(painted(tab, "statut"), QStringList{u"Attendu à 08:05"_s});
    }

    // An arrival the gate wrote while the tab was open survives the tab's next change.
    void gateArrivalSurvivesTheTabsChange() {
        EventFixture::store(u"personnel_r1"_s,
                            {EventFixture::membre("1", "A"), EventFixture::membre("2", "B")});
        PersonnelTab* tab = openTab();
        QCOMPARE(tab->counters(), (QList<int>{2, 0, 0, 2}));
        // Rewrites the stored list while the tab is open, without telling the tab: its own records
        // still have no arrival for member 1.
        EventFixture::store(u"personnel_r1"_s,
                            {EventFixture::membre("1", "A", {{"arriveeReelle", "2026-06-14T08:00:00.000"}}),
                             EventFixture::membre("2", "B")});
        tab->_removeMembre(tab->list()->record(1));
        // One member left, and present. Had the tab saved the copy it loaded, the arrival would be
        // gone and the counters would read 1, 0, 0, 1.
        QTRY_COMPARE(tab->counters(), (QList<int>{1, 1, 0, 0}));
        QCOMPARE(EventFixture::stored(u"personnel_r1"_s)[0].toObject().value("arriveeReelle").toString(),
                 u"2026-06-14T08:00:00.000"_s);
    }

    void detailSheetAndRemoval() {
        // Two records share the id 2, and one of those names looks like markup, so removal by id
        // and plain text display are tested on the same list.
        EventFixture::store(
            u"personnel_r1"_s,
            {EventFixture::membre("1", "A"),
             EventFixture::membre("2", "<b>B</b>", {{"telephone", "0707"}, {"poste", "manager"}}),
             EventFixture::membre("3", "C"), EventFixture::membre("2", "B bis")});
        PersonnelTab* tab = openTab();
        // Emits the list's signal directly instead of clicking, so the test does not depend on
        // where the row is drawn.
        emit tab->list()->rowActivated(1);
        auto* sheet = f.overlay<_PersonnelDetailSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>(u"nomComplet"_s)->text(), u"<b>B</b>"_s);
        QCOMPARE(sheet->findChild<QLabel*>(u"nomComplet"_s)->textFormat(), Qt::PlainText);
        // The two planned times differ when missing: the arrival keeps its line with a dash, the
        // departure has no line at all.
        QCOMPARE(
            sheet->findChild<QWidget*>(u"ligne_Arrivée prévue"_s)->findChild<QLabel*>(u"valeur"_s)->text(),
            u"—"_s);
        QVERIFY(!sheet->findChild<QWidget*>(u"ligne_Départ prévu"_s));
        // Member 2 was stored as a manager, and the number of permission labels expected here
        // belongs to that post.
        QCOMPARE(sheet->findChild<QWidget*>(u"permissions"_s)->findChildren<QLabel*>().size(), 6);
        EventFixture::grab(f.nav(), u"personnel_detail"_s);
        QVERIFY(EventFixture::click(sheet, u"retirer"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog && dialog->objectName() == u"confirmation"_s);
        QVERIFY(dialog->findChild<QLabel*>()->parent());
        QVERIFY(EventFixture::click(dialog, u"confirmer"_s));
        // Four records become two: removing id 2 takes both records that carry it, and 1 and 3
        // stay in their order.
        QTRY_COMPARE(tab->counters(), (QList<int>{2, 0, 0, 2}));
        const QJsonArray left = EventFixture::stored(u"personnel_r1"_s);
        QCOMPARE(left[0].toObject().value("id").toString(), u"1"_s);
        QCOMPARE(left[1].toObject().value("id").toString(), u"3"_s);
        // The sheet and its confirmation must both be gone, since the detail would otherwise show
        // a member that no longer exists.
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    void invitationSheet() {
        auto* tab = openTab();
        QVERIFY(EventFixture::click(tab, u"inviter"_s));
        auto* sheet = f.overlay<_InviterMembreSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->role(), EmployeeRole::receptionniste);
        auto* name = sheet->findChild<QLineEdit*>(u"nomComplet"_s);
        QTest::keyClicks(name, u"  "_s);
        QVERIFY(!sheet->findChild<QPushButton*>(u"generer"_s)->isEnabled());
        name->setText(u"Awa Koné"_s);
        QVERIFY(EventFixture::click(sheet, u"role_gerant"_s));
        QVERIFY(EventFixture::click(sheet, u"generer"_s));
        QTRY_VERIFY(sheet->invitation().has_value());
        // Reads the request body itself, so the role is checked as it is sent, in its lower-case
        // wire form, and not as the sheet labels it.
        const QJsonObject sent =
            f.backend().requestsTo("/event/equipe/invitations", "POST").last().json().toObject();
        QCOMPARE(sent.value("nom").toString(), u"Awa Koné"_s);
        QCOMPARE(sent.value("role").toString(), u"gerant"_s);
        // This reservation leads to a body without the key; refusedInvitationKeepsTheForm covers a
        // record that does carry a space id.
        QVERIFY(!sent.contains("espaceId"));
        QCOMPARE(sheet->invitation()->espaceNom, u"Salle Akwaba"_s);

        const QString code = sheet->findChild<QLabel*>(u"code"_s)->text();
        QCOMPARE(code, sheet->invitation()->code);
        QVERIFY(sheet->findChild<QLabel*>(u"expiration"_s)->text().startsWith(u"Expire le "_s));
        EventFixture::grab(f.nav(), u"invitation"_s);
        // Calls the copy action directly; the snack bar must then confirm it, for exactly two
        // seconds.
        sheet->_copierCode();
        QCOMPARE(f.env.clipboard->text(), code);
        QVERIFY(SnackBar::current());
        QCOMPARE(SnackBar::current()->text(), u"Code copié !"_s);
        QCOMPARE(SnackBar::current()->duration(), std::chrono::milliseconds(2000));
        QVERIFY(EventFixture::click(sheet, u"envoyerWhatsApp"_s));
        QCOMPARE(f.env.urls->opened.size(), 1);
        // The message travels percent-encoded in the link's text parameter, so it is fully decoded
        // before its wording, emoji and asterisks are compared.
        const QString text = QUrlQuery(f.env.urls->opened[0]).queryItemValue("text", QUrl::FullyDecoded);
        QVERIFY(text.contains(u"en tant que 👑 *Gérant*."_s));
        QVERIFY(text.contains(QString(u"*"_s + code + u"*"_s)));
        QVERIFY(text.endsWith(u"À bientôt !"_s));

        // Going back to the form keeps the name typed before, so a second invitation can be
        // generated without filling it in again.
        QVERIFY(EventFixture::click(sheet, u"nouvelleInvitation"_s));
        QCOMPARE(name->text(), u"Awa Koné"_s);
        QVERIFY(EventFixture::click(sheet, u"generer"_s));
        // The count is awaited first: it proves that the second tap sent a request of its own
        // before the invitation is checked.
        QTRY_COMPARE(f.backend().count("/event/equipe/invitations", "POST"), 2);
        QTRY_VERIFY(sheet->invitation().has_value());
    }

    // However tall the window, the form's fields stay together, the spare height below them.
    void invitationFormKeepsItsFieldsTogether() {
        auto* tab = openTab();
        QVERIFY(EventFixture::click(tab, u"inviter"_s));
        auto* sheet = f.overlay<_InviterMembreSheet>();
        QVERIFY(sheet);
        auto* name = sheet->findChild<QLineEdit*>(u"nomComplet"_s);
        QTRY_VERIFY(name->isVisible());
        for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
            f.nav()->resize(size);
            QApplication::processEvents();
            // Both edges are mapped to the sheet's coordinates, because positions inside different
            // parents cannot be compared directly.
            const int nameBottom = name->mapTo(sheet, QPoint(0, name->height())).y();
            // The chips' common container is reached through one of its buttons; its top edge
            // stands for the whole group.
            QWidget* chips = sheet->findChild<QWidget*>(u"role_gerant"_s)->parentWidget();
            const int chipTop = chips->mapTo(sheet, QPoint(0, 0)).y();
            // Only the "Rôle" title between the name and the chips, 12 px either side.
            QVERIFY2(chipTop - nameBottom < 70, qPrintable(u"%1 px"_s.arg(chipTop - nameBottom)));
            testenv::grabBothThemes(sheet, u"invitation-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
    }

    void refusedInvitationKeepsTheForm() {
        auto* tab = openTab(EventFixture::reservation({{"espaceId", "esp-9"}, {"espaceNom", "Jardin"}}));
        QVERIFY(EventFixture::click(tab, u"inviter"_s));
        auto* sheet = f.overlay<_InviterMembreSheet>();
        sheet->findChild<QLineEdit*>(u"nomComplet"_s)->setText(u"Awa"_s);
        // A 503 is armed for the next call to this path, before the tap that makes it.
        f.backend().failNext(503, "/event/equipe/invitations");
        QVERIFY(EventFixture::click(sheet, u"generer"_s));
        QTRY_COMPARE(f.backend().count("/event/equipe/invitations", "POST"), 1);
        // The request counts as soon as it arrives; the sheet's state is only worth reading once
        // it is no longer busy.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(!sheet->invitation());
        QCOMPARE(
            f.backend().requestsTo("/event/equipe/invitations").last().json().toObject().value("espaceId"),
            QJsonValue("esp-9"));
        // After the failure the form can be submitted again as it stands, with nothing to retype.
        QVERIFY(sheet->findChild<QPushButton*>(u"generer"_s)->isEnabled());
    }

    // A look at the tab in both themes, narrow, with a long list.
    void looksInBothThemes() {
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(EventFixture::membre(
                QString::number(i), i == 0 ? "<img src=/etc/x.png><b>X</b>" : "Membre " + QString::number(i),
                {{"poste", i % 2 ? "technicien" : "reception"}}));
        EventFixture::store(u"personnel_r1"_s, many);
        f.nav()->resize(820, 700);
        AppTheme::apply(AppTheme::dark());
        PersonnelTab* tab = openTab();
        // The first counter is the total, so this confirms that the whole list was loaded before
        // the pictures are taken.
        QCOMPARE(tab->counters().first(), 3000);
        EventFixture::grab(f.nav(), u"personnel_dark"_s);
        AppTheme::apply(AppTheme::light());
        EventFixture::grab(f.nav(), u"personnel_light"_s);
    }
};

// QTEST_MAIN supplies main() and a QApplication, which the widgets need. The moc file follows
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TstPersonnelTab)
#include "tst_personnel_tab.moc"
