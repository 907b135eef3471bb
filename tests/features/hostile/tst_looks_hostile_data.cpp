/*
 * Takes each screen through the same walk for every row of lookRows(): fill it from the row's key,
 * look() at it, do one action, look() again. look() resizes the window, logs what the layout
 * probes find and saves pictures. Those findings are logged and not asserted; the QVERIFYs only
 * check that a screen can be reached and driven. Each test starts and stops its own fixture. On
 * the "hors ligne" row the screen loads normally, as RefusedBackend comes in only after the first
 * look.
 */
#include "core/api/api_config.h"
#include "core/clock.h"
#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_organizations_screen.h"
#include "features/devis/devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_list_screen.h"
#include "features/employees/screens/team_screen.h"
#include "features/reservations/reservations_fixture.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/look_cases.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

// Four screens looked at with hostile data, a long list and the backend out
// of reach, in both themes below 900 px wide and at two heights; what is
// seen is saved under TAVIK_GRAB_DIR.

namespace {

// One unbroken word: wrapping at spaces finds no place to cut it.
const QString kLong = QString(300, u'm');
// The override that opens this string is never closed, since U+2069 ends only the isolate opened
// by U+2067. Text joined after it in the same paragraph can therefore be laid out right to left as
// well.
const QString kMarked =
    u"\u202EAwa \u2067\u0639\u0627\u0626\u0634\u0629 \u0643\u0648\u0646\u064A\u2069 \u0645\u0624\u0633\u0633\u0629"_s;

// The index counts only for ordinary rows: nameFor("demo", 3) gives "Membre 3" and nameFor("demo")
// gives "Awa Koné", while "nom colle" and "300 lettres" give the same hostile string for every
// index.
QString nameFor(const QString& data, int i = 0) {
    if (data == u"nom colle")
        return kMarked;
    if (data == u"300 lettres")
        return kLong;
    return i ? u"Membre %1"_s.arg(i) : u"Awa Koné"_s;
}

// The tests compare these keys letter for letter. A key changed here and not there would quietly
// run with ordinary data, as each comparison falls back to it.
void lookRows() {
    QTest::addColumn<QString>("data");
    for (const char* data : {"demo", "nom colle", "300 lettres", "hors ligne", "longue liste"})
        QTest::newRow(data) << QString::fromLatin1(data);
}

// Neighbours differ in one dimension: 860 wide at 560 then 768 high, and 768 high at 860 then 1280
// wide. A finding can so be put down to the height or to the width.
QList<QSize> sizes() {
    return {QSize(860, 560), QSize(860, 768), QSize(1280, 768)};
}

// Keeps spaces out of the picture names: "longue liste" becomes "longue-liste".
QString slug(const QString& data) {
    QString s = data;
    return s.replace(u' ', u'-');
}

void report(QWidget* window, const QString& what) {
    const QStringList out = testenv::outSideways(window);
    const QStringList squeezed = testenv::squeezedLabels(window);
    const QStringList unreachable = testenv::unreachableButtons(window);
    // Each joined list is cut at 300 characters, so one entry holding the 300-letter name can push
    // the others out of the log.
    qInfo("%s: out=%s | squeezed=%s | unreachable=%s | snack=%s", qPrintable(what),
          qPrintable(out.join(u" ; "_s).left(300)), qPrintable(squeezed.join(u" ; "_s).left(300)),
          qPrintable(unreachable.join(u" ; "_s).left(300)), qPrintable(testenv::shownSnack()));
}

void look(QWidget* window, const QString& name) {
    for (const QSize size : sizes()) {
        window->resize(size);
        // Layouts are redone through posted events; without this the probes could measure the
        // geometry of the size before.
        QCoreApplication::processEvents();
        report(window, name + u" %1x%2"_s.arg(size.width()).arg(size.height()));
    }
    // The same sizes as in the loop, so that each logged line has its picture.
    testenv::grabAtSizes(window, u"walk76-"_s + name, sizes());
}

} // namespace

class TstLooksHostileData : public QObject {
    Q_OBJECT

private slots:
    // Pictures only: nothing to do without a folder for them.
    void init() {
        if (testenv::grabDir().isEmpty())
            QSKIP("TAVIK_GRAB_DIR not set");
    }
    void cleanup() {
        // A snack left on show could satisfy the next row's wait at once and be logged as the
        // answer to its action.
        if (SnackBar* shown = SnackBar::current())
            delete shown;
    }

    void team_data() { lookRows(); }
    void team() {
        QFETCH(QString, data);
        testenv::AppFixture f;
        f.start();
        QJsonArray members;
        // Four members are enough to show each state: index 2 is ACTIVE but not actif, index 3 is
        // PENDING, and 0 and 1 are plain active ones with different roles. 300 members repeat that
        // pattern 75 times.
        const int count = data == u"longue liste" ? 300 : 4;
        for (int i = 0; i < count; ++i) {
            const bool pending = i % 4 == 3;
            members.append(QJsonObject{{"id", QString::number(i + 1)},
                                       {"nom", nameFor(data, i)},
                                       {"code", u"TAV-"_s + QString::number(i + 1)},
                                       {"statut", pending ? u"PENDING"_s : u"ACTIVE"_s},
                                       {"role", i % 2 ? u"serveur"_s : u"caissier"_s},
                                       {"actif", i % 4 != 2}});
        }
        f.backend().setCollection(u"/event/equipe"_s, members);
        auto* screen = f.open(new TeamScreen);
        QVERIFY(f.show());
        QVERIFY(testenv::waitFor([&] { return screen->state() != TeamScreen::State::Loading; }));
        const QString name = u"equipe-"_s + slug(data);
        look(screen->window(), name);

        // The role sheet of the first member, from its menu.
        testenv::RefusedBackend offline(data == u"hors ligne");
        // The menu button is found through what row 0 recorded when painted, and the click goes to
        // the list's viewport at that place.
        const RowCanvas::Recording drawn = screen->list()->paintedRow(0);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, drawn["menu"].rect.center());
        QVERIFY(testenv::waitFor([screen] { return screen->openMenu(); }));
        auto* action = screen->openMenu()->findChild<QAction*>(u"role"_s);
        // trigger() runs the action without a click in the menu, so the menu stays open and is
        // closed by hand before the sheet is looked at.
        action->trigger();
        screen->openMenu()->close();
        SheetScaffold* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        look(sheet->window(), name + u"-role"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"role_gerant"_s), Qt::LeftButton);
        (void)QTest::qWaitFor([] { return !testenv::shownSnack().isEmpty(); }, 2000);
        // The result of the wait above is thrown away: a screen that says nothing within 2 seconds
        // is still pictured instead of failing the row.
        QTest::qWait(300);
        look(screen->window(), name + u"-apres-role"_s);
        offline.end();
        f.stop();
    }

    void quote_data() { lookRows(); }
    void quote() {
        QFETCH(QString, data);
        DevisFixture f;
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
        Devis d = DevisFixture::wedding(DevisStatut::signe);
        d.clientNom = nameFor(data);
        // On "longue liste" nameFor() gives the ordinary name, so the event is called "Awa Koné"
        // there. Only the two hostile rows put their string in all four fields.
        d.nomEvenement = data == u"demo" || data == u"hors ligne" ? u"Mariage Koné"_s : nameFor(data);
        d.espaceNom = data == u"nom colle" || data == u"300 lettres" ? nameFor(data) : u"Salle Akwaba"_s;
        d.conditions = nameFor(data);
        QList<Devis> list{d};
        if (data == u"longue liste") {
            d.lignes.clear();
            for (int i = 0; i < 40; ++i)
                d.lignes.append({u"Prestation %1"_s.arg(i + 1), 1, 1000.0 * (i + 1)});
            // The list made above holds a copy of d taken before its lines were replaced. Without
            // building it again, the stored quote would keep the wedding's own lines.
            list = {d};
            for (int i = 0; i < 300; ++i) {
                // Ids and times both grow with i, so no two of these quotes share either: the
                // first is at 08:00, the last (i = 299) at 12:59.
                Devis other = DevisFixture::quote(QString::number(1700000000000000LL + i),
                                                  QDateTime(QDate(2026, 11, 1), QTime(8, 0)).addSecs(60 * i),
                                                  u"Événement %1"_s.arg(i));
                list.append(other);
            }
        }
        // Stored before a screen is opened, as the detail screen is given only the quote's id and
        // has to find the rest.
        DevisFixture::storeDevis(list);
        if (data == u"longue liste") {
            auto* quotes = new DevisListScreen;
            // The blank page lies under the list, so that the pop() below has a page to go back
            // to.
            f.nav()->push(new QWidget);
            f.nav()->push(quotes);
            QVERIFY(testenv::waitFor([quotes] { return !quotes->shown().isEmpty(); }));
            look(quotes->window(), u"devis-liste-longue"_s);
            f.nav()->pop();
        }
        auto* screen = new DevisDetailScreen(d.id);
        f.nav()->push(new QWidget);
        f.nav()->push(screen);
        QVERIFY(testenv::waitFor([screen] { return screen->devis().has_value(); }));
        const QString name = u"devis-"_s + slug(data);
        look(screen->window(), name);

        testenv::RefusedBackend offline(data == u"hors ligne");
        f.tap(screen->findChild<ActionTile*>(u"convertir"_s));
        (void)QTest::qWaitFor([] { return !testenv::shownSnack().isEmpty(); }, 3000);
        qInfo("convert said: %s", qPrintable(testenv::shownSnack()));
        look(screen->window(), name + u"-convertir"_s);
        offline.end();
        f.stop();
        app_clock::setClock(nullptr);
    }

    void reservationForm_data() { lookRows(); }
    void reservationForm() {
        QFETCH(QString, data);
        ReservationsFixture f;
        f.start();
        QJsonArray spaces;
        const int count = data == u"longue liste" ? 300 : 2;
        // Only the first space takes the hostile name; the others stay "Espace 2", "Espace 3" and
        // so on.
        for (int i = 0; i < count; ++i)
            spaces.append(QJsonObject{{"id", u"esp-%1"_s.arg(i + 1)},
                                      {"nom", i == 0 && (data == u"nom colle" || data == u"300 lettres")
                                                  ? nameFor(data)
                                                  : u"Espace %1"_s.arg(i + 1)}});
        f.backend().setCollection(u"/event/espaces"_s, spaces);
        auto* list = f.openList();
        QVERIFY(testenv::waitFor([list] { return list->bodyState() != u"loading"; }));
        QTest::mouseClick(list->findChild<QPushButton*>(u"fab"_s), Qt::LeftButton);
        auto* form = qobject_cast<ReservationFormScreen*>(f.nav()->currentPage());
        QVERIFY(form);
        // An index set on a combo box that is still empty selects nothing, so the spaces must have
        // come before index 0 is chosen below.
        QVERIFY(testenv::waitFor([form] { return !form->isLoadingEspaces(); }));
        // insert() behaves like typing: a validator can refuse the text, and textEdited is
        // emitted. setText() would skip both.
        const auto type = [form](const char* field, const QString& text) {
            auto* edit = form->findChild<QLineEdit*>(QLatin1String(field));
            QVERIFY2(edit, field);
            edit->clear();
            edit->insert(text);
        };
        form->findChild<QComboBox*>(u"espace"_s)->setCurrentIndex(0);
        type("clientNom", nameFor(data));
        type("clientTelephone", u"0707070707"_s);
        form->findChild<QComboBox*>(u"typeEvenement"_s)->setCurrentIndex(0);
        type("nomEvenement", data == u"nom colle" || data == u"300 lettres" ? nameFor(data) : u"Gala"_s);
        type("nbInvites", u"25"_s);
        type("montantTotal", u"150000"_s);
        // The start picked through its two dialogs.
        QTest::mouseClick(form->findChild<QPushButton*>(u"debut"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return qobject_cast<DatePickerPanel*>(f.nav()->currentOverlay()); }));
        auto* days = static_cast<DatePickerPanel*>(f.nav()->currentOverlay());
        // This test sets no clock, so the day is counted from the system's date; a fixed date
        // would end up in the past.
        days->calendar()->setSelectedDate(QDate::currentDate().addDays(10));
        QTest::mouseClick(days->findChild<QPushButton*>(u"ok"_s), Qt::LeftButton);
        // Waits for the panel's type and not just for an overlay, so the day panel on its way out
        // is not taken for this one. It also makes the static_cast below valid.
        QVERIFY(testenv::waitFor([&] { return qobject_cast<TimePickerPanel*>(f.nav()->currentOverlay()); }));
        auto* hours = static_cast<TimePickerPanel*>(f.nav()->currentOverlay());
        hours->timeEdit()->setTime(QTime(10, 30));
        QTest::mouseClick(hours->findChild<QPushButton*>(u"ok"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return !f.nav()->currentOverlay(); }));
        const QString name = u"resa-form-"_s + slug(data);
        look(form->window(), name);
        if (data == u"longue liste" || data == u"nom colle") {
            auto* combo = form->findChild<QComboBox*>(u"espace"_s);
            combo->showPopup();
            QTest::qWait(300);
            testenv::saveGrab(combo->window(), u"walk76-"_s + name + u"-espaces.png"_s);
            // The popup can be a window of its own, which a grab of the form's window does not
            // hold; it then gets its own picture.
            if (QWidget* popup = combo->view()->window(); popup != combo->window())
                testenv::saveGrab(popup, u"walk76-"_s + name + u"-espaces-popup.png"_s);
            combo->hidePopup();
        }

        testenv::RefusedBackend offline(data == u"hors ligne");
        // A reservation that goes through may close and delete the form. The QPointer turns null
        // then, and the log says "(closed)" instead of reading a dead widget.
        const QPointer<ReservationFormScreen> shown(form);
        QTest::mouseClick(form->findChild<QPushButton*>(u"creerReservation"_s), Qt::LeftButton);
        (void)QTest::qWaitFor([] { return !testenv::shownSnack().isEmpty(); }, 3000);
        qInfo("submit said: %s | form error: %s", qPrintable(testenv::shownSnack()),
              qPrintable(shown ? shown->errorText() : u"(closed)"_s));
        QTest::qWait(300);
        // Looks at the navigator's window, since the form may no longer exist here.
        look(f.nav()->window(), name + u"-envoi"_s);
        offline.end();
        f.stop();
    }

    void organisation_data() { lookRows(); }
    void organisation() {
        QFETCH(QString, data);
        testenv::AppFixture f;
        f.start({.manualRetries = true});
        f.accounts().meIsPlatformAdmin = true;
        FakeAdmin admin(f.backend());
        // The routes must be in place before routes::open() is asked for the organisation's page.
        admin_routes::install();
        QJsonArray memberships;
        QJsonArray users;
        const int count = data == u"longue liste" ? 300 : 3;
        for (int i = 0; i < count; ++i) {
            const QString id = u"u%1"_s.arg(i + 1);
            const QJsonObject user{{"id", id},
                                   {"firstName", nameFor(data, i)},
                                   {"lastName", i ? u"Koné"_s : nameFor(data)},
                                   {"email", id + u"@tavik.ci"_s},
                                   {"isActive", i != 1},
                                   {"lastLoginAt", "2026-12-01T10:00:00Z"}};
            // The same user object goes into the user list and into its membership, so both
            // answers agree on its id, name and state. Index 1 is the inactive one in both.
            users.append(user);
            memberships.append(
                QJsonObject{{"role", i ? u"STAFF"_s : u"OWNER"_s}, {"isActive", i != 1}, {"user", user}});
        }
        admin.state().users = users;
        const QString orgName =
            data == u"nom colle" || data == u"300 lettres" ? nameFor(data) : u"Salle Akwaba"_s;
        admin.state().details.insert(u"o1"_s,
                                     QJsonObject{{"id", "o1"},
                                                 {"name", orgName},
                                                 {"city", data == u"300 lettres" ? kLong : u"Abidjan"_s},
                                                 {"type", data == u"nom colle" ? kMarked : u"Salle"_s},
                                                 {"createdAt", "2025-03-14T10:20:00.000Z"},
                                                 {"bookingsCount", 148},
                                                 {"memberships", memberships}});
        f.nav()->push(new QWidget);
        routes::open(route::adminOrgDetail, {{u"id"_s, u"o1"_s}, {u"name"_s, orgName}});
        f.nav()->show();
        auto* detail = qobject_cast<AdminOrgDetailScreen*>(f.nav()->currentPage());
        QVERIFY(detail);
        QVERIFY(testenv::waitFor(
            [detail] { return detail->states()->state() != AsyncStateView::State::Loading; }));
        const QString name = u"org-"_s + slug(data);
        look(detail->window(), name);

        testenv::RefusedBackend offline(data == u"hors ligne");
        const RowCanvas::Recording drawn = detail->members()->paintedRow(0);
        // Checked before the click: for a missing key value() gives a default entry, and the click
        // would land away from the button with nothing to show why.
        QVERIFY(drawn.contains(u"basculer"_s));
        QTest::mouseClick(detail->members()->viewport(), Qt::LeftButton, {},
                          drawn.value(u"basculer"_s).rect.center());
        (void)QTest::qWaitFor([] { return !testenv::shownSnack().isEmpty(); }, 3000);
        qInfo("suspend said: %s", qPrintable(testenv::shownSnack()));
        QTest::qWait(300);
        look(detail->window(), name + u"-suspendre"_s);
        offline.end();
        f.stop();
    }
};

QTEST_MAIN(TstLooksHostileData)
#include "tst_looks_hostile_data.moc"
