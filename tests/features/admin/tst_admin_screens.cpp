/*
 * Drives the administration pages against a fake backend and checks what they draw, which requests
 * they send and what they say afterwards. A typical test seeds the fake's state, opens a page
 * through its route, clicks or types, then waits for the request, the snack bar or the redrawn
 * row. The fixture, the fake administration and the routes are rebuilt around each test, so a page
 * that loads on opening must have its data and faults set before it is opened. List rows are
 * painted, not built from widgets, so they are read and clicked through a recording of their
 * painting, while ordinary controls are found by object name. A test that expects no request first
 * lets the closed dialog's answer be handled, or the check could pass before the request had its
 * chance to leave.
 */
#include "app_root.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/session/impersonation_notifier.h"
#include "core/session/session_events.h"
#include "features/admin/admin_api.h"
#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_activity_screen.h"
#include "features/admin/screens/admin_beta_screen.h"
#include "features/admin/screens/admin_console_screen.h"
#include "features/admin/screens/admin_landing_screen.h"
#include "features/admin/screens/admin_organizations_screen.h"
#include "features/admin/screens/admin_ui.h"
#include "features/admin/screens/admin_users_screen.h"
#include "features/dashboard/dashboard_providers.h"
#include "platform/clipboard.h"
#include "platform/credential_store.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/fake_dashboard.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/toggle_switch.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using testenv::await;
using testenv::shownSnack;

namespace {

// Markup given as a name, a label or a value. Tests compare the shown text with this whole string,
// so a page that rendered the tags, or dropped them, would show something else and fail.
const QString kHostile = "<img src=/etc/x.png><b>X</b>";

// Gives an empty string while no page is open, so a waiting comparison simply tries again instead
// of following a null pointer.
QString pageName(Navigator* nav) {
    return nav->currentPage() ? nav->currentPage()->objectName() : QString();
}

// Clicks the painted part `name` of `row`; false when the row does not draw it.
bool clickPart(ListView* list, int row, const QString& name) {
    // The row is painted afresh for each call, so the parts and their rectangles match its present
    // content and not that of an earlier reload.
    const RowCanvas::Recording drawn = list->paintedRow(row);
    if (!drawn.contains(name))
        return false;
    // The click goes to the viewport, because the row has no widget of its own to receive it; the
    // recorded rectangle must therefore be in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, drawn.value(name).rect.center());
    return true;
}

// A part that was not drawn gives the text of a default entry, so comparing with "" cannot tell a
// missing part from an empty one. Use hasPart() to check that something is absent.
QString drawnText(ListView* list, int row, const QString& name) {
    return list->paintedRow(row).value(name).text;
}

// A first and a last name as the administration shows them: each in its own isolate.
QString bothNames(const QString& first, const QString& last) {
    // The space stays outside both isolates. A right-to-left first name is thus ordered on its own
    // and cannot pull the last name or the space into its run.
    return isolated(first) + u' ' + isolated(last);
}

// Tells whether the row draws the part at all, which is how the tests check that an action, a chip
// or a date is left out.
bool hasPart(ListView* list, int row, const QString& name) {
    return list->paintedRow(row).contains(name);
}

// The resize comes before the early return, so the page is laid out at 860 by 760 whether or not
// pictures are wanted; clicks that follow then meet the same layout in both cases.
void grabBoth(QWidget* root, Navigator* nav, const QString& name) {
    nav->resize(860, 760);
    const QString dir = testenv::grabDir();
    if (dir.isEmpty())
        return;
    // Dark goes first and light last, one picture each, with the theme as part of the file name.
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        testenv::saveGrab(root, "admin_" + name + (dark ? "_sombre" : "_clair") + ".png");
    }
    // The loop ends on the light theme. Dark is put back so that what the test checks after the
    // pictures runs under one known theme.
    AppTheme::apply(AppTheme::dark());
}

// Two figures are deliberately not whole. 12.7 must be shown as "12", which tells cutting from
// rounding (rounding would give 13); 2437500.4 must lose its decimals as well.
QJsonObject overviewFull() {
    return {{"totals", QJsonObject{{"organizations", 12.7}, {"users", 2417}, {"activeMembers", 1893}}},
            {"last30Days", QJsonObject{{"newOrganizations", 9}, {"newUsers", 214}}},
            {"finances", QJsonObject{{"totalRevenue", 48750000}, {"commissionEarned", 2437500.4}}}};
}

// The order and the value types matter to consoleSettings(). The two "Paiements" rows are
// separated by one without a group, so grouping has to gather them again; one switch holds "1" and
// the other "true", and only the first counts as on; one number is a JSON number and the other is
// text.
QJsonArray settingsRows() {
    return {
        QJsonObject{{"key", "acomptesPaused"},
                    {"label", "Suspendre les acomptes"},
                    {"type", "bool"},
                    {"value", "1"},
                    {"group", "Paiements"}},
        QJsonObject{{"key", "maintenance"}, {"label", "Maintenance"}, {"type", "bool"}, {"value", "true"}},
        QJsonObject{{"key", "commissionRate"},
                    {"label", "Commission (%)"},
                    {"type", "number"},
                    {"value", 5},
                    {"group", "Paiements"}},
        QJsonObject{{"key", "minPayout"},
                    {"label", "Retrait minimum"},
                    {"type", "number"},
                    {"value", "10000"},
                    {"group", "Retraits"}}};
}

QJsonObject user(const QString& id, const QString& first, const QString& last,
                 const QJsonObject& extra = {}) {
    // The e-mail is built from the id, so a user with blank names still has a predictable text to
    // fall back on. No "isActive" is set: tests that depend on the state must pass it in `extra`.
    QJsonObject o{{"id", id}, {"firstName", first}, {"lastName", last}, {"email", id + "@tavik.ci"}};
    // Extra entries go in last and replace a default under the same key, since insert()
    // overwrites.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and, for a function with a table,
// around every row of it. A slot ending in _data only fills the table of the slot with the same
// name and is not a test itself.
class TstAdminScreens : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Built on the backend of `f`, so it exists only between init() and cleanup(); state() must
    // not be called outside them.
    std::unique_ptr<FakeAdmin> admin;
    // Set only by the test that runs the whole application window. The others leave it null and
    // work on the fixture's navigator.
    std::unique_ptr<TavikEventApp> app;

    // Returns a reference, so a test can also change the stored data while a page is open; the
    // page shows the change at its next read.
    FakeAdmin::State& state() { return admin->state(); }

    // Opens a route and returns its page as the expected type. The result is null when another
    // kind of page ended up on top, so callers check it before use.
    template <class Screen> Screen* openRoute(const QString& route, const routes::Args& args = {}) {
        // On an empty stack a plain widget is put in first. The opened page then has something
        // below it and can be popped, as consoleTiles() does before it opens the console a second
        // time.
        if (f.nav()->depth() == 0)
            f.nav()->push(new QWidget);
        routes::open(route, args);
        // isVisible() is true only when every ancestor is shown as well, so the visibility checks
        // in the tests depend on the navigator being shown here.
        f.nav()->show();
        return qobject_cast<Screen*>(f.nav()->currentPage());
    }
    // Waits only for the end of loading. Empty and failed loads count as settled too, so a test
    // that cares which one it got must look at state() or errorText() afterwards.
    static bool settled(AsyncStateView* states) {
        return testenv::waitFor([states] { return states->state() != AsyncStateView::State::Loading; });
    }
    // Opens the console and waits until both of its independent blocks have finished, well or
    // badly. Returns null on a wrong page or when the wait runs out.
    AdminConsoleScreen* openConsole() {
        auto* console = openRoute<AdminConsoleScreen>(route::adminConsole);
        if (!console || !testenv::waitFor([console] {
                // Index 0 is the overview still loading, so any other index ends that half of the
                // wait. The settings half ends with either a group on the panel or an error text,
                // which is why tests with a failing settings request can use this helper too.
                return console->findChild<QStackedWidget*>("apercu")->currentIndex() != 0 &&
                       (!console->settingsPanel()->findChildren<QWidget*>("groupe").isEmpty() ||
                        !console->settingsPanel()->errorText().isEmpty());
            }))
            return nullptr;
        return console;
    }
    // Reads the figure of one card, numbered from 0 in the order of the expected lists in
    // consoleFigures_data().
    QString cardValue(AdminConsoleScreen* console, int card) {
        auto* label =
            console->findChild<QWidget*>(QString("carte_%1").arg(card))->findChild<QLabel*>("valeur");
        // The label may show a shortened text when the card is narrow; fullText() gives the whole
        // value whatever the width. The cast is not checked at run time, so the label named
        // "valeur" has to stay an ElidedLabel.
        return static_cast<admin_ui::ElidedLabel*>(label)->fullText();
    }
    // Without an argument it looks on the fixture's navigator. Tests that run the whole
    // application must pass that application's own navigator, where their dialogs open.
    SheetScaffold* dialog(Navigator* nav = nullptr) {
        return testenv::overlayOf<SheetScaffold>(nav ? nav : f.nav());
    }
    // Answers the confirmation on top with its action (yes) or "Annuler".
    bool answer(bool yes, Navigator* nav = nullptr) {
        // False means that no dialog was there to answer, not that the answer was no; hence tests
        // wrap both answer(true) and answer(false) in QVERIFY.
        SheetScaffold* shown = dialog(nav);
        if (!shown)
            return false;
        // The click only gives the answer. What follows from it comes later, so callers wait for
        // the overlay to go, for a request or for a snack bar.
        QTest::mouseClick(shown->findChild<QPushButton*>(yes ? "confirmer" : "annuler"), Qt::LeftButton);
        return true;
    }

private slots:
    void init() {
        // Everything below hangs on the fixture: the accounts, the backend and the navigator are
        // used only after it has started.
        f.start({.manualRetries = true});
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
        admin = std::make_unique<FakeAdmin>(f.backend());
        admin_routes::install();
        testenv::addStandInPage(route::main, "MainScreen");
        // Default data for every test. A test that needs something else replaces it before opening
        // its page.
        state().overview = overviewFull();
        state().settings = settingsRows();
    }
    // The order counts. The application goes first, so none of its widgets is still reacting when
    // the session changes; the impersonation is left while the fixture still runs; the fake
    // administration goes last, after the fixture has stopped.
    void cleanup() {
        app.reset();
        // The notifier is a single object that outlives each test. A name left in it by a test
        // that failed halfway would make the next test start as if it were viewing as another
        // user.
        if (ImpersonationNotifier::instance().name())
            await(ImpersonationNotifier::instance().stop());
        f.stop();
        admin.reset();
    }

    // --- Console ------------------------------------------------------------

    void consoleFigures_data() {
        QTest::addColumn<QJsonObject>("overview");
        QTest::addColumn<QStringList>("values");
        // Six cards in order; the fourth joins two figures of the last 30 days, so
        // newOrganizations 9 and newUsers 214 give "9 org · 214 u".
        QTest::newRow("full")
            << overviewFull()
            << QStringList{"12", "2 417", "1 893", "9 org · 214 u", "48 750 000 FCFA", "2 437 500 FCFA"};
        // Only "users" is given. Each absent figure, and each absent block, must read as 0 and
        // must still be drawn with its unit.
        QTest::newRow("no finances, no last 30 days")
            << QJsonObject{{"totals", QJsonObject{{"users", 3}}}}
            << QStringList{"0", "3", "0", "0 org · 0 u", "0 FCFA", "0 FCFA"};
    }
    void consoleFigures() {
        QFETCH(QJsonObject, overview);
        QFETCH(QStringList, values);
        // Replaced before the console is opened, because the overview is read on opening.
        state().overview = overview;
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        QStringList shown;
        // Both no-break spaces, U+202F and U+00A0, are turned into plain ones so the expected
        // values can be typed normally. Which of them separates the digits is therefore not
        // checked here.
        for (int i = 0; i < 6; ++i)
            shown << cardValue(console, i).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
        QCOMPARE(shown, values);
    }

    // Groups in the order of their first row, "Autres" for rows without one;
    // a switch is on only for "1"; the paused deposits show their warning.
    void consoleSettings() {
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        // Seeded groups are "Paiements", none, "Paiements", "Retraits". Gathered by first
        // appearance they make three headers, with the group for ungrouped rows second and not
        // last.
        QStringList headers;
        for (QLabel* header : console->settingsPanel()->findChildren<QLabel*>("groupeTitre"))
            headers << header->text();
        QCOMPARE(headers, (QStringList{"PAIEMENTS", "AUTRES", "RETRAITS"}));
        auto* paused = console->findChild<_SettingRow*>("reglage_acomptesPaused");
        // Stored as "1", so the switch starts on; only in that position is the warning about
        // suspended deposits expected.
        QVERIFY(paused->findChild<ToggleSwitch*>("switch")->isChecked());
        QCOMPARE(paused->findChild<QLabel*>("warning")->text(),
                 "⚠️ Les acomptes en ligne sont suspendus");
        // Stored as the text "true", which does not count as on.
        QVERIFY(!console->findChild<_SettingRow*>("reglage_maintenance")
                     ->findChild<ToggleSwitch*>()
                     ->isChecked());
        QCOMPARE(
            console->findChild<_SettingRow*>("reglage_commissionRate")->findChild<QLabel*>("value")->text(),
            "5");

        // Turning the switch sends "0"; the switch waits for the reloaded list.
        auto* toggle = paused->findChild<ToggleSwitch*>("switch");
        // Waits until the switch is shown and has its width, so the click acts on a control that
        // has been laid out.
        QTRY_VERIFY(toggle->isVisible() && toggle->width() >= 40);
        toggle->click();
        // Still on straight after the click: the position shown is the stored one, and nothing has
        // been stored yet.
        QVERIFY(toggle->isChecked());
        QTRY_COMPARE(f.backend().count("/admin/settings/acomptesPaused", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/admin/settings/acomptesPaused").first().json(),
                 QJsonValue(QJsonObject{{"value", "0"}}));
        QTRY_COMPARE(shownSnack(), "Réglage enregistré");
        // The reload may rebuild the rows, so the row is looked up again at each attempt and
        // `paused` is no longer used. A row missing for a moment also passes, which covers the
        // time when the panel is being refilled.
        QTRY_VERIFY(
            !console->findChild<_SettingRow*>("reglage_acomptesPaused") ||
            !console->findChild<_SettingRow*>("reglage_acomptesPaused")->findChild<QLabel*>("warning"));
        // One read on opening and one after the successful save; a third would mean a needless
        // reload.
        QCOMPARE(f.backend().count("/admin/settings", "GET"), 2);
    }

    // A number setting's whole number is written as the amounts are, its digits grouped.
    void consoleNumberShownGrouped_data() {
        // The type and the value are kept as JSON values, so that a row can hold the number
        // 1234567 as well as the text "10000", both of which a setting may carry.
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        // Text made of digits only is grouped like a number: 10000 becomes 10, U+202F, 000. The
        // separator is checked exactly here.
        QTest::newRow("amount") << QJsonValue("number") << QJsonValue("10000")
                                << QStringLiteral("10\u202F000");
        QTest::newRow("millions") << QJsonValue("number") << QJsonValue(1234567)
                                  << QStringLiteral("1\u202F234\u202F567");
        QTest::newRow("small") << QJsonValue("number") << QJsonValue("5") << QStringLiteral("5");
        // Not a whole number, so it is shown exactly as stored, without grouping or rewriting.
        QTest::newRow("not whole") << QJsonValue("number") << QJsonValue("12,5") << QStringLiteral("12,5");
        // Same digits as the first row but another type: grouping depends on the setting's type
        // and not on how the value looks.
        QTest::newRow("text setting") << QJsonValue("text") << QJsonValue("10000") << QStringLiteral("10000");
    }
    void consoleNumberShownGrouped() {
        QFETCH(QJsonValue, type);
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        // The single row is what lets openConsole() finish, since its wait needs at least one
        // group or an error on the panel.
        state().settings = QJsonArray{QJsonObject{
            {"key", "minPayout"}, {"label", "Retrait minimum (FCFA)"}, {"type", type}, {"value", value}}};
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        auto* row = console->findChild<_SettingRow*>("reglage_minPayout");
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel*>("value")->text(), shown);
    }

    void consoleValueDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QJsonValue>("sent"); // undefined: nothing sent
        QTest::newRow("cancel") << "99" << false << QJsonValue(QJsonValue::Undefined);
        // The blanks around the digit are removed, and the value goes out as the text "7", not as
        // the number 7.
        QTest::newRow("trimmed") << "  7 " << true << QJsonValue("7");
    }
    // Walks one setting through its dialog, from the click on the row to the request, or to the
    // absence of one after "Annuler".
    void consoleValueDialog() {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QJsonValue, sent);
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        auto* row = console->findChild<_SettingRow*>("reglage_minPayout");
        QTest::mouseClick(row, Qt::LeftButton);
        SheetScaffold* shown = dialog();
        QVERIFY(shown);
        QCOMPARE(shown->title()->text(), "Retrait minimum");
        auto* field = shown->findChild<QLineEdit*>("champValeur");
        // The field opens on the stored text "10000", without the grouping that the row itself
        // shows.
        QCOMPARE(field->text(), "10000");
        field->setText(typed);
        QTest::mouseClick(shown->findChild<QPushButton*>(save ? "enregistrer" : "annuler"), Qt::LeftButton);
        // The dialog closed and its answer handled: a change would be under way.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // The overlay can be gone before the code waiting for its answer has run. Running the
        // posted work first makes the check for no request meaningful on the cancel row.
        testenv::runPosted();
        const auto patches = f.issued().to("/admin/settings/minPayout", "PATCH");
        // The cancel row ends here: the typed "99" must not have been sent.
        if (sent.isUndefined()) {
            QVERIFY(patches.isEmpty());
            return;
        }
        QTRY_COMPARE(f.backend().count("/admin/settings/minPayout", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/admin/settings/minPayout").first().json(),
                 QJsonValue(QJsonObject{{"value", sent}}));
        // The save ends here, not in the next test, where its reload would count.
        QTRY_COMPARE(shownSnack(), "Réglage enregistré");
    }

    // A number setting is read as every amount is: whole digits, a refusal
    // under the field for anything else, and nothing sent; a percentage (the
    // commission) from 0 to 100.
    void consoleNumberSettingReadAsAnAmount_data() {
        // Twelve rows are written out and the loop at the end adds seven texts for each of the two
        // settings, 26 in all. Three of them are accepted: "25 000" for the minimum, "7" and "100"
        // for the commission.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");    // empty: refused
        QTest::addColumn<QString>("refusal"); // the word under the field, when one is expected
        // An empty refusal only asks for some text under the field, without fixing its wording.
        // Here the 5 must not be picked out of the letters around it.
        QTest::newRow("letters and a sign") << "minPayout"
                                            << "abc-5"
                                            << ""
                                            << "";
        QTest::newRow("negative") << "minPayout"
                                  << "-5"
                                  << ""
                                  << "";
        QTest::newRow("decimals") << "minPayout"
                                  << "12,5"
                                  << ""
                                  << "";
        // Spaces between groups of digits are accepted and removed, so "25 000" is sent as
        // "25000".
        QTest::newRow("grouped digits") << "minPayout"
                                        << "25 000"
                                        << "25000"
                                        << "";
        QTest::newRow("commission") << "commissionRate"
                                    << "7"
                                    << "7"
                                    << "";
        // The upper bound itself is allowed; the next row shows that a value above it is not.
        QTest::newRow("commission of 100") << "commissionRate"
                                           << "100"
                                           << "100"
                                           << "";
        QTest::newRow("commission above 100") << "commissionRate"
                                              << "150"
                                              << ""
                                              << "Nombre trop grand : au plus 100";
        // A dot before three digits is taken as a thousands separator. "5.000" therefore reads as
        // 5000, which is above 100, and the refusal speaks of a number too large and not of a
        // wrong format.
        QTest::newRow("commission with a thousands dot") << "commissionRate"
                                                         << "5.000"
                                                         << ""
                                                         << "Nombre trop grand : au plus 100";
        // A negative commission gets its own wording, so it has to be recognised as a negative
        // number before it is refused.
        QTest::newRow("negative commission") << "commissionRate"
                                             << "-5"
                                             << ""
                                             << "Une valeur négative n'est pas possible";
        // A setting has no empty value: emptied or blank, it is refused, never sent as "".
        QTest::newRow("commission emptied") << "commissionRate"
                                            << ""
                                            << ""
                                            << "Requis";
        // Blanks alone count as nothing typed and give the same word as an emptied field.
        QTest::newRow("commission of blanks") << "commissionRate"
                                              << "   "
                                              << ""
                                              << "Requis";
        QTest::newRow("minimum emptied") << "minPayout"
                                         << ""
                                         << ""
                                         << "Requis";
        // Nothing is dropped for the digits around it to join, no blank but a
        // space groups, and a mark needs a digit after it.
        for (const char* setting : {"commissionRate", "minPayout"})
            for (const auto& [name, text] : {std::pair{"line break inside", QStringLiteral("1\n5")},
                                             std::pair{"tab inside", QStringLiteral("1\t5")},
                                             std::pair{"line separator inside", QStringLiteral("1\u20285")},
                                             std::pair{"arabic decimal", QStringLiteral("1\u066B5")},
                                             std::pair{"leading plus", QStringLiteral("+5")},
                                             std::pair{"trailing comma", QStringLiteral("5,")},
                                             std::pair{"trailing dot", QStringLiteral("5.")}})
                QTest::addRow("%s %s", setting, name) << setting << text << ""
                                                      << "";
    }
    // Types a value into one setting's dialog and follows it either to the request or to the
    // refusal under the field. An empty `sent` selects the refusal branch.
    void consoleNumberSettingReadAsAnAmount() {
        QFETCH(QString, setting);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, refusal);
        const QString path = "/admin/settings/" + setting;
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        QTest::mouseClick(console->findChild<_SettingRow*>("reglage_" + setting), Qt::LeftButton);
        SheetScaffold* shown = dialog();
        QVERIFY(shown);
        auto* field = shown->findChild<QLineEdit*>("champValeur");
        // The field opens with the stored value, and typed keys would be added to it. For the
        // emptied rows, clearing is the whole input, since nothing is typed after it.
        field->clear();
        // What no key gives comes pasted.
        if (std::any_of(typed.begin(), typed.end(),
                        [](QChar c) { return c < QChar(u' ') || c > QChar(u'~'); }))
            field->insert(typed);
        else
            QTest::keyClicks(field, typed);
        QTest::mouseClick(shown->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        if (sent.isEmpty()) {
            // Refused at once, in the dialog that stays open.
            auto* line = shown->findChild<QLabel*>("champValeurErreur");
            // Checked without waiting: the refusal has to be there as soon as the click returns,
            // before any request could have been answered.
            QVERIFY(line && line->isVisible() && !line->text().isEmpty());
            if (!refusal.isEmpty())
                QCOMPARE(line->text(), refusal);
            // The same dialog object must still be on top; one closed and opened again would have
            // lost what was typed.
            QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), shown);
            // Checked now and once more after the dialog is cancelled, because a request could
            // leave at either moment: on the refused save or when the dialog's answer is handled.
            QCOMPARE(f.issuedCount(path, "PATCH"), 0);
            grabBoth(f.nav(), f.nav(), "reglage_refuse_" + setting);
            QTest::mouseClick(shown->findChild<QPushButton*>("annuler"), Qt::LeftButton);
            QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
            testenv::runPosted(); // the dialog's answer is handled
            QCOMPARE(f.issuedCount(path, "PATCH"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "PATCH"), 1);
        // The value is sent as text holding plain digits, even for settings whose type is
        // "number".
        QCOMPARE(f.backend().requestsTo(path).first().json(), QJsonValue(QJsonObject{{"value", sent}}));
        QTRY_COMPARE(shownSnack(), "Réglage enregistré");
    }

    // A number stored outside what the dialog reads is shown as stored and
    // said at once; it is never sent as it is, nor changed unsaid. Stored
    // decimals within the bounds are the stored figure: sent back as stored.
    void consoleStoredNumberOutsideTheRuleIsSaid_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        // Stored decimals are kept when the field is left untouched: 12.5 is shown as "12.5" and
        // sent back as "12.5", although decimals typed by hand are refused for a setting such as
        // the minimum.
        QTest::newRow("commission with decimals") << "commissionRate" << QJsonValue(12.5) << "12.5" << false;
        // A stored "100.000" is sent back as that very text. Read like typed input it would have
        // become 100000, a thousand times the stored figure.
        QTest::newRow("minimum as decimal text")
            << "minPayout" << QJsonValue("100.000") << "100.000" << false;
        // Above the bound for a percentage, so even the untouched stored value is refused on
        // saving.
        QTest::newRow("commission above 100") << "commissionRate" << QJsonValue(150) << "150" << true;
        QTest::newRow("negative minimum") << "minPayout" << QJsonValue("-5") << "-5" << true;
    }
    void consoleStoredNumberOutsideTheRuleIsSaid() {
        QFETCH(QString, setting);
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        // A fresh copy of the default rows. Only the setting under test is changed, so the console
        // still shows all its groups.
        QJsonArray rows = settingsRows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].toObject().value("key").toString() == setting) {
                // toObject() returns a copy, so the changed row has to be written back into the
                // array for the change to count.
                QJsonObject row = rows[i].toObject();
                row["value"] = stored;
                rows[i] = row;
            }
        state().settings = rows;
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        QTest::mouseClick(console->findChild<_SettingRow*>("reglage_" + setting), Qt::LeftButton);
        SheetScaffold* dialogShown = dialog();
        QVERIFY(dialogShown);
        QCOMPARE(dialogShown->findChild<QLineEdit*>("champValeur")->text(), shown);
        // Found before the click and read after it, so the text is checked on the very label the
        // dialog opened with.
        auto* line = dialogShown->findChild<QLabel*>("champValeurErreur");
        QTest::mouseClick(dialogShown->findChild<QPushButton*>("enregistrer"), Qt::LeftButton);
        // Accepted rows end with the request: the text shown in the field and the value sent must
        // be the same string.
        if (!refused) {
            QTRY_COMPARE(f.backend().count("/admin/settings/" + setting, "PATCH"), 1);
            QCOMPARE(f.backend().requestsTo("/admin/settings/" + setting).first().json(),
                     QJsonValue(QJsonObject{{"value", shown}}));
            return;
        }
        // isHidden() looks at the label's own state, not at that of its ancestors, so the check
        // does not depend on the dialog being fully on screen.
        QVERIFY(line && !line->isHidden() && !line->text().isEmpty());
        QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialogShown);
        QCOMPARE(f.issuedCount("/admin/settings/" + setting, "PATCH"), 0);
    }

    // A refused save says why in red; the row keeps the stored value.
    void consoleSaveRefused() {
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        // Set after the console has loaded and limited to this path, so the fault meets the save
        // and not the opening reads.
        f.backend().failNext(403, "/admin/settings/maintenance");
        QTest::mouseClick(console->findChild<_SettingRow*>("reglage_maintenance")->findChild<ToggleSwitch*>(),
                          Qt::LeftButton);
        QTRY_COMPARE(shownSnack(), "ApiException(403): Erreur simulée");
        // Compared with the current theme's error colour and not with a fixed value, so a change
        // of palette does not break the test.
        QCOMPARE(SnackBar::current()->background(), AppColors::of().error);
        // Still the single read from opening: a refused save changed nothing and triggers no
        // reload.
        QCOMPARE(f.backend().count("/admin/settings", "GET"), 1);
    }

    // Each block fails on its own; "Réessayer" reloads the overview only.
    void consoleFailures() {
        // Both faults are set before opening, since the console reads its two blocks at once.
        // Different codes, 500 and 502, show that each block reports its own failure and not the
        // other's.
        f.backend().failNext(500, "/admin/overview");
        f.backend().failNext(502, "/admin/settings");
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        QCOMPARE(console->findChild<QLabel*>("apercuErreur")->text(),
                 "Erreur : ApiException(500): Erreur simulée");
        QCOMPARE(console->settingsPanel()->errorText(),
                 "Réglages indisponibles : ApiException(502): Erreur simulée");
        // A refusal is no network matter: no "Réessayer" of its own.
        QVERIFY(!console->settingsPanel()->findChild<QPushButton*>("reessayerReglages")->isVisible());
        // The first fault has been used up by the opening read, so this second attempt succeeds.
        QTest::mouseClick(console->findChild<QPushButton*>("reessayer"), Qt::LeftButton);
        // Index 2 holds the figures, so reaching it means that the overview has loaded.
        QTRY_COMPARE(console->findChild<QStackedWidget*>("apercu")->currentIndex(), 2);
        QCOMPARE(f.backend().count("/admin/settings", "GET"), 1);
        // "Actualiser" reloads both.
        QTest::mouseClick(console->findChild<QToolButton*>("actualiser"), Qt::LeftButton);
        QTRY_VERIFY(console->settingsPanel()->errorText().isEmpty());
        // Read on opening, by "Réessayer" and by "Actualiser", which makes three.
        QCOMPARE(f.backend().count("/admin/overview", "GET"), 3);
    }

    // Offline, the settings offer "Réessayer", which reads them once the backend answers.
    void consoleSettingsOfflineRetry() {
        // With -1 the fault does not wear off after a number of requests; it lasts until
        // clearFaults() below, so a repeated attempt cannot succeed too early.
        f.backend().dropNext("/admin/settings", -1);
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        // Only the start is fixed, because the rest is the text of the network error.
        QVERIFY(console->settingsPanel()->errorText().startsWith("Réglages indisponibles : "));
        auto* retry = console->settingsPanel()->findChild<QPushButton*>("reessayerReglages");
        QTRY_VERIFY(retry->isVisible());
        testenv::grabAtScreenSizes(f.nav()->window(), "admin_console_reglages_horsligne");
        // The backend must answer again before the click, or the retry would meet the same fault.
        f.backend().clearFaults();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(console->findChild<_SettingRow*>("reglage_minPayout"));
        QVERIFY(console->settingsPanel()->errorText().isEmpty());
    }

    // Each tile opens its page; the payouts tile only once its page exists.
    void consoleTiles() {
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        // No page is registered for this route yet, so the tile exists but stays hidden.
        QVERIFY(console->findChild<ActionTile*>("tuile_" + route::walletAdmin)->isHidden());
        // Matched with `pages` by position: tile i must open page i, so the two lists have to be
        // kept in the same order.
        const QStringList opened{route::adminOrganizations, route::adminUsers, route::adminActivity,
                                 route::adminLanding, route::adminBeta};
        const QStringList pages{"AdminOrganizationsScreen", "AdminUsersScreen", "AdminActivityScreen",
                                "AdminLandingScreen", "AdminBetaScreen"};
        // Popping each page brings the same console back, so its tiles can be looked up on it
        // again in the next turn.
        for (int i = 0; i < opened.size(); ++i) {
            auto* tile = console->findChild<ActionTile*>("tuile_" + opened[i]);
            QVERIFY(tile->isVisible());
            QTest::mouseClick(tile, Qt::LeftButton);
            QTRY_COMPARE(pageName(f.nav()), pages[i]);
            f.nav()->pop();
        }
        testenv::addStandInPage(route::walletAdmin, "WalletAdminScreen");
        // The console is closed and opened anew after the page has been registered, and the tile
        // is looked for on the new one. The plain widget put in by openRoute() is what remains
        // below in between.
        f.nav()->pop();
        console = openConsole();
        QVERIFY(console);
        QTest::mouseClick(console->findChild<ActionTile*>("tuile_" + route::walletAdmin), Qt::LeftButton);
        QTRY_COMPARE(pageName(f.nav()), "WalletAdminScreen");
        grabBoth(f.nav(), f.nav(), "tuiles");
    }

    void consoleLook() {
        // Added to the defaults and not in their place, so ordinary rows and one with markup in
        // its label, value and group are laid out together.
        state().settings.append(
            QJsonObject{{"key", "k"}, {"label", kHostile}, {"value", kHostile}, {"group", kHostile}});
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        // A QLabel left on automatic format guesses rich text from its content. Each label must
        // therefore be set to plain text, unless its text holds no "<" that could start a tag.
        for (QLabel* label : console->findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText || !label->text().contains("<"),
                     qPrintable(label->text()));
        grabBoth(console, f.nav(), "console");
    }

    // --- Organisations --------------------------------------------------------

    void organisationCards() {
        // The first card covers the fallbacks: no name gives "Sans nom", a blank owner name gives
        // the owner's e-mail, 3.9 members are cut to 3, and 0 apartments draw no chip. The second
        // has markup for a name and no owner.
        state().organizations =
            QJsonArray{QJsonObject{{"id", "o1"},
                                   {"city", "Abidjan"},
                                   {"owner", QJsonObject{{"name", "  "}, {"email", "o@x.ci"}}},
                                   {"members", 3.9},
                                   {"bookings", 10},
                                   {"apartments", 0},
                                   {"residences", 2}},
                       QJsonObject{{"id", "o2"}, {"name", kHostile}, {"members", 1}}};
        auto* screen = openRoute<AdminOrganizationsScreen>(route::adminOrganizations);
        QVERIFY(screen && settled(screen->states()));
        ListView* list = screen->list();
        QCOMPARE(list->count(), 2);
        QCOMPARE(drawnText(list, 0, "nom"), "Sans nom");
        QCOMPARE(drawnText(list, 0, "ville"), "Abidjan");
        QCOMPARE(drawnText(list, 0, "proprietaire"), "o@x.ci");
        QCOMPARE(drawnText(list, 0, "chip_membres"), "3 membre(s)");
        QCOMPARE(drawnText(list, 0, "chip_reservations"), "10 réservation(s)");
        QVERIFY(!hasPart(list, 0, "chip_logements"));
        QCOMPARE(drawnText(list, 0, "chip_residences"), "2 résidence(s)");
        // Without an owner the line is left out, not drawn empty.
        QVERIFY(!hasPart(list, 1, "proprietaire"));
        QCOMPARE(drawnText(list, 1, "nom"), kHostile);
        grabBoth(screen, f.nav(), "organisations");

        // The detail is titled "Organisation" for a card without a name.
        state().details.insert("o1", QJsonObject{{"memberships", QJsonArray{}}});
        // The middle of the row is clicked, away from any named part, so it is the card itself
        // that opens the detail.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QTRY_COMPARE(pageName(f.nav()), "AdminOrgDetailScreen");
        auto* detail = static_cast<AdminOrgDetailScreen*>(f.nav()->currentPage());
        // The fallback differs from the card's "Sans nom": the detail has its own word for a
        // missing name.
        QCOMPARE(detail->findChild<AppBar*>()->title(), "Organisation");
        QVERIFY(settled(detail->states()));
        // Counted from the memberships of the detail, which are none, and not carried over from
        // the card, where the figure was 3.
        QCOMPARE(detail->findChild<QLabel*>("chip_membres")->text(), "0 membre(s)");
        QCOMPARE(detail->members()->count(), 0);
        // Its activity log: titled after the name given, filtered on the id.
        QTest::mouseClick(detail->findChild<QPushButton*>("activite"), Qt::LeftButton);
        QTRY_COMPARE(pageName(f.nav()), "AdminActivityScreen");
        QCOMPARE(f.nav()->currentPage()->findChild<AppBar*>()->title(),
                 "Activité · " + isolated(QStringLiteral("Organisation")));
        QTRY_COMPARE(f.backend().count("/admin/activity"), 1);
        // The filter uses the organisation's id while the title uses its name, so a missing name
        // does not widen the log to other organisations.
        QCOMPARE(f.backend().requestsTo("/admin/activity").first().rawQuery, "limit=100&orgId=o1");
    }

    // Rows are painted when needed, so 5000 of them create no widgets. Scrolling to the end makes
    // the list work out and draw its last rows.
    void organisationsLongList() {
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(QJsonObject{
                {"id", QString::number(i)}, {"name", QString("Organisation %1").arg(i)}, {"members", i}});
        state().organizations = many;
        auto* screen = openRoute<AdminOrganizationsScreen>(route::adminOrganizations);
        QVERIFY(screen && settled(screen->states()));
        QCOMPARE(screen->list()->count(), 5000);
        screen->list()->scrollToBottom();
        grabBoth(screen, f.nav(), "organisations_longue");
    }

    // The fault hits one request only, so the first read shows the error and the click on the
    // retry button brings the content.
    void organisationFailure() {
        f.backend().failNext(500, "/admin/organizations");
        auto* screen = openRoute<AdminOrganizationsScreen>(route::adminOrganizations);
        QVERIFY(screen && settled(screen->states()));
        QCOMPARE(screen->states()->errorText(), "Erreur : ApiException(500): Erreur simulée");
        QTest::mouseClick(screen->states()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
    }

    void organisationDetail() {
        // The id holds a space on purpose. The three members cover a full name with a login date,
        // a suspended account with blank names, and a user with neither id nor e-mail.
        state().details.insert(
            "o 1",
            QJsonObject{{"name", "Salle Akwaba"},
                        {"city", "Abidjan"},
                        {"type", "Salle"},
                        {"createdAt", "pas une date"},
                        {"bookingsCount", 4},
                        {"apartmentsCount", 2},
                        {"memberships",
                         QJsonArray{QJsonObject{{"role", "OWNER"},
                                                {"user", user("u1", "Awa", "Koné",
                                                              {{"lastLoginAt", "2026-12-01T10:00:00Z"}})}},
                                    QJsonObject{{"isActive", false}, {"user", user("u2", "", "")}},
                                    QJsonObject{{"user", QJsonObject{{"firstName", " "}}}}}}});
        auto* detail =
            openRoute<AdminOrgDetailScreen>(route::adminOrgDetail, {{"id", "o 1"}, {"name", "Salle Akwaba"}});
        QVERIFY(detail && settled(detail->states()));
        // The space must be encoded inside the path: "o 1" becomes "o%201". Otherwise the request
        // would not name this organisation.
        QCOMPARE(f.backend().requestsTo("/admin/organizations/").first().rawPath,
                 "/api/v1/admin/organizations/o%201");
        // A creation date that cannot be read shows no line.
        QVERIFY(!detail->findChild<QLabel*>("creeLe"));
        QStringList chips;
        // The members' figure is the length of the memberships, 3, while bookings and apartments
        // come from their own counters, 4 and 2.
        for (const char* name :
             {"chip_membres", "chip_reservations", "chip_logements", "chip_ville", "chip_type"})
            chips << detail->findChild<QLabel*>(name)->text();
        QCOMPARE(chips,
                 (QStringList{"3 membre(s)", "4 réservation(s)", "2 logement(s)", "Abidjan", "Salle"}));
        ListView* members = detail->members();
        QCOMPARE(drawnText(members, 0, "nom"), bothNames("Awa", "Koné"));
        QCOMPARE(drawnText(members, 0, "role"), "OWNER");
        // The stored date 2026-12-01 is shown with the day first, without its time.
        QCOMPARE(drawnText(members, 0, "connexion"), "Dernière connexion : 01/12/2026");
        // This membership has no "isActive" and is offered suspension: here an absent flag counts
        // as active, unlike in the user list, where only an exact true does.
        QCOMPARE(drawnText(members, 0, "basculer"), "Suspendre");
        // The name falls back in steps: both names blank give the e-mail, and without an e-mail
        // either, the word "Membre" on the next member.
        QCOMPARE(drawnText(members, 1, "nom"), "u2@tavik.ci");
        QCOMPARE(drawnText(members, 1, "connexion"), "Jamais connecté");
        QCOMPARE(drawnText(members, 1, "basculer"), "Réactiver");
        QCOMPARE(drawnText(members, 2, "nom"), "Membre");
        // Both actions need a user id for their request, and this member has none, so neither is
        // drawn.
        QVERIFY(!hasPart(members, 2, "voirComme"));
        QVERIFY(!hasPart(members, 2, "basculer"));
        grabBoth(detail, f.nav(), "detail");

        // Suspending needs no confirmation; the detail loads again.
        QVERIFY(clickPart(members, 0, "basculer"));
        QTRY_COMPARE(f.backend().count("/admin/users/u1/active", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/admin/users/u1/active").first().json(),
                 QJsonValue(QJsonObject{{"active", false}}));
        QTRY_COMPARE(shownSnack(), "Membre suspendu");
        // The same list object is read again after the reload: its rows are refreshed in place, so
        // `members` stays usable.
        QTRY_COMPARE(drawnText(members, 0, "basculer"), "Réactiver");
        QVERIFY(clickPart(members, 1, "basculer"));
        QTRY_COMPARE(shownSnack(), "Membre réactivé");
    }

    // Schedule: from the organisation's detail the administrator suspends
    // Awa, carried out, its answer lost (said uncertain); another
    // administrator reactivates her; the detail is read again and offers
    // "Suspendre"; the administrator suspends her again. Expected: Awa ends
    // suspended, as "Membre suspendu" says. Found: the detail's read settles
    // nothing of the first suspension (it holds her only under
    // "memberships"[].user.id): the second goes under the first one's key, the
    // backend answers it again, "Membre suspendu" is said and Awa stays active.
    void aMemberSuspendedAgainAfterTheDetailShowedHerActive() {
        const QJsonObject awa = user("u1", "Awa", "Koné");
        // Writes the flag in two places that must agree: the account, which the PATCH changes and
        // the test inspects, and the membership in the detail, which the page draws.
        const auto setActive = [&](bool active) {
            QJsonObject account = awa;
            account.insert("isActive", active);
            state().users = QJsonArray{account};
            state().details.insert(
                "o1", QJsonObject{
                          {"id", "o1"},
                          {"name", "Salle Akwaba"},
                          {"memberships",
                           QJsonArray{QJsonObject{{"role", "STAFF"}, {"isActive", active}, {"user", awa}}}}});
        };
        setActive(true);
        auto* detail =
            openRoute<AdminOrgDetailScreen>(route::adminOrgDetail, {{"id", "o1"}, {"name", "Salle Akwaba"}});
        QVERIFY(detail && settled(detail->states()));
        ListView* members = detail->members();
        // The backend carries out the write but its answer never arrives, so the page cannot know
        // the outcome.
        f.backend().loseAnswerNext("/admin/users/u1/active");
        QVERIFY(clickPart(members, 0, "basculer"));
        QTRY_COMPARE(shownSnack(), kUncertainWrite);
        // Proves that the write was carried out although the page could only call it uncertain.
        QVERIFY(!state().users[0].toObject().value("isActive").toBool());
        // Read again after the uncertain write, the detail shows her suspended.
        QTRY_COMPARE(drawnText(members, 0, "basculer"), "Réactiver");

        setActive(true); // another administrator
        // The page has already read the detail more than once, so the count is taken here and
        // exactly one more read is awaited, whatever the total.
        const int reads = f.backend().count("/admin/organizations/o1", "GET");
        providers().invalidate(adminOrgDetailProvider(QStringLiteral("o1"))); // the detail's refresh
        QTRY_COMPARE(f.backend().count("/admin/organizations/o1", "GET"), reads + 1);
        // Its answer shown, not only asked: a tap before it is the first one's retry.
        QTRY_VERIFY(!providers().read(adminOrgDetailProvider(QStringLiteral("o1"))).isLoading());
        QTRY_COMPARE(drawnText(members, 0, "basculer"), "Suspendre");

        QVERIFY(clickPart(members, 0, "basculer"));
        QTRY_COMPARE(f.backend().count("/admin/users/u1/active", "PATCH"), 2);
        QTRY_COMPARE(shownSnack(), "Membre suspendu");
        // The message alone proves nothing, as it would also be shown for an earlier answer given
        // again. The stored account has to be inspected as well.
        QVERIFY2(!state().users[0].toObject().value("isActive").toBool(),
                 "\"Membre suspendu\" said, Awa is still active");
    }

    // --- Users ----------------------------------------------------------------

    void userSearchNeedsTwoCharacters() {
        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        QVERIFY(screen);
        // The users can be set after the page is opened, because it asks for nothing until a
        // search is started.
        state().users = QJsonArray{user("u1", "Abel", "Yao")};
        auto* field = screen->findChild<QLineEdit*>("recherche");
        // Three characters are typed, but only one is left without the spaces, so the length is
        // judged after trimming.
        QTest::keyClicks(field, " a ");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(screen->findChild<QLabel*>("erreur")->text(), "Saisissez au moins 2 caractères.");
        QVERIFY(screen->findChild<QLabel*>("erreur")->isVisible());
        // The refusal is made by the page itself and costs no request.
        QCOMPARE(f.issuedCount("/admin/users"), 0);
        QCOMPARE(screen->findChild<QLabel*>("invite")->text(), "Recherchez un utilisateur.");
        field->setText(" ab ");
        QTest::mouseClick(screen->findChild<QPushButton*>("rechercher"), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("/admin/users"), 1);
        // The same trimming applies to what is sent: " ab " gives q=ab, with no encoded spaces.
        QCOMPARE(f.backend().lastRequest().rawQuery, "q=ab");
        QTRY_COMPARE(screen->list()->count(), 1);
        QVERIFY(!screen->findChild<QLabel*>("erreur")->isVisible());
    }

    void userCards() {
        // The first user has every optional part. The second has blank names and the text "true"
        // for its state. The third has markup as its only name and is suspended.
        state().users = QJsonArray{
            user(
                "u1", "Abel", "Yao",
                {{"isActive", true},
                 {"isPlatformAdmin", true},
                 {"phone", "0707"},
                 {"memberships", QJsonArray{QJsonObject{{"organization", QJsonObject{{"name", "Akwaba"}}}},
                                            QJsonObject{{"organization", QJsonObject{{"name", "Autre"}}}}}}}),
            user("u2", " ", "", {{"isActive", "true"}}), user("u3", kHostile, "", {{"isActive", false}})};
        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        screen->findChild<QLineEdit*>("recherche")->setText("tavik");
        screen->_search();
        QTRY_COMPARE(screen->list()->count(), 3);
        ListView* list = screen->list();
        QCOMPARE(drawnText(list, 0, "nom"), bothNames("Abel", "Yao"));
        QCOMPARE(drawnText(list, 0, "badgeAdmin"), "ADMIN");
        QCOMPARE(drawnText(list, 0, "badgeEtat"), "ACTIF");
        // Each contact is isolated on its own, with the separator between them left outside.
        QCOMPARE(drawnText(list, 0, "contact"), isolated("u1@tavik.ci") + " · " + isolated("0707"));
        // Of two memberships, only the first organisation is shown on the card.
        QCOMPARE(drawnText(list, 0, "organisation"), "Akwaba");
        QCOMPARE(drawnText(list, 0, "basculer"), "Suspendre");
        // Not exactly true: suspended.
        QCOMPARE(drawnText(list, 1, "nom"), "u2@tavik.ci");
        QCOMPARE(drawnText(list, 1, "badgeEtat"), "SUSPENDU");
        QCOMPARE(drawnText(list, 1, "basculer"), "Réactiver");
        QVERIFY(!hasPart(list, 1, "badgeAdmin"));
        QVERIFY(!hasPart(list, 1, "organisation"));
        // A single name is drawn as it is, without the isolates that bothNames() puts around two.
        QCOMPARE(drawnText(list, 2, "nom"), kHostile);
        grabBoth(screen, f.nav(), "utilisateurs");
    }

    // Overlapping searches: the last one started wins, earlier answers are dropped.
    void lastSearchWins() {
        state().users = QJsonArray{user("u1", "Abel", "Yao"), user("u2", "Bintou", "Koné")};
        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        auto* field = screen->findChild<QLineEdit*>("recherche");
        // Only the first request is held back, by 400 ms, so the second search overtakes it and
        // the first answer arrives last.
        f.backend().delayNext(400, "/admin/users");
        field->setText("abel");
        // The task is kept so that the test can tell when this overtaken search has really
        // finished.
        QCoro::Task<> first = screen->_search();
        field->setText("bintou");
        screen->_search();
        // Both requests must have reached the backend; if the first had been cancelled before
        // leaving, there would be no late answer to drop.
        QTRY_COMPARE(f.backend().count("/admin/users"), 2);
        QTRY_COMPARE(screen->list()->count(), 1);
        QCOMPARE(drawnText(screen->list(), 0, "nom"), bothNames("Bintou", "Koné"));
        QTRY_VERIFY(first.isReady()); // the slow first answer has come and is dropped
        // The same check as above, repeated now that the late answer for "abel" has come: it must
        // not have replaced the result.
        QCOMPARE(drawnText(screen->list(), 0, "nom"), bothNames("Bintou", "Koné"));
        QVERIFY(!screen->isLoading());

        // A failed search says why; the results stay.
        f.backend().failNext(500, "/admin/users");
        screen->_search();
        QTRY_COMPARE(screen->findChild<QLabel*>("erreur")->text(), "ApiException(500): Erreur simulée");
        // The earlier result stays beside the error, so a failure does not empty the list.
        QCOMPARE(screen->list()->count(), 1);
    }

    // Goes through cancel, confirm and an uncertain outcome on one row, whose state carries over
    // from one step to the next.
    void suspendAndReactivate() {
        state().users = QJsonArray{user("u1", "Abel", "Yao", {{"isActive", true}})};
        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        screen->findChild<QLineEdit*>("recherche")->setText("abel");
        screen->_search();
        QTRY_COMPARE(screen->list()->count(), 1);
        QVERIFY(clickPart(screen->list(), 0, "basculer"));
        QCOMPARE(dialog()->title()->text(), "Suspendre ce compte ?");
        QVERIFY(answer(false));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/active"), 0);

        QVERIFY(clickPart(screen->list(), 0, "basculer"));
        QVERIFY(answer(true));
        QTRY_COMPARE(shownSnack(), "Compte suspendu");
        // first() is the confirmed request, since the cancelled dialog before it sent nothing.
        QCOMPARE(f.backend().requestsTo("/admin/users/u1/active").first().json(),
                 QJsonValue(QJsonObject{{"active", false}}));
        // The badge changes on the row already shown. The search is not run again, as the single
        // read checked next confirms.
        QCOMPARE(drawnText(screen->list(), 0, "badgeEtat"), "SUSPENDU");
        QCOMPARE(f.backend().count("/admin/users", "GET"), 1);

        // A 500 may come after the account was switched: never said as failed.
        f.backend().failNext(500, "/active");
        QVERIFY(clickPart(screen->list(), 0, "basculer"));
        // The question follows the row's present state, which the first confirmation changed to
        // suspended.
        QCOMPARE(dialog()->title()->text(), "Réactiver ce compte ?");
        QVERIFY(answer(true));
        QTRY_COMPARE(shownSnack(), kUncertainWrite);
        // With the outcome unknown, the row keeps the last state that was confirmed and does not
        // guess the new one.
        QCOMPARE(drawnText(screen->list(), 0, "badgeEtat"), "SUSPENDU");
    }

    // --- Impersonation ----------------------------------------------------------

    void impersonationAnswers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("banner"); // empty: refused
        QTest::newRow("target's name")
            << QJsonObject{{"accessToken", "imp"}, {"target", QJsonObject{{"name", "Awa K."}}}} << "Awa K.";
        // Without a name in the answer, the banner uses the name from the row that was clicked. An
        // empty name, in the next row, is treated as no name.
        QTest::newRow("no target") << QJsonObject{{"accessToken", "imp"}} << bothNames("Abel", "Yao");
        QTest::newRow("empty name") << QJsonObject{{"accessToken", "imp"},
                                                   {"target", QJsonObject{{"name", ""}}}}
                                    << bothNames("Abel", "Yao");
        QTest::newRow("no token") << QJsonObject{{"target", QJsonObject{{"name", "Awa"}}}} << "";
    }
    // Checks what starting an impersonation leaves in the credential store, once for usable
    // answers and once for an answer without a token.
    void impersonationAnswers() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, banner);
        state().users = QJsonArray{user("u1", "Abel", "Yao", {{"isActive", true}})};
        // Replaces the fake's own handler for this path, so the table decides the answer word for
        // word.
        f.backend().route("POST", "/admin/impersonate/:id",
                          [answer](const FakeRequest&) { return FakeResponse::json(answer); });
        // Dereferenced directly, so the fixture must already have signed the administrator in. The
        // value is kept to check that it is either untouched or set aside.
        const QString adminAccess = *f.env.credentials->peek("access_token");
        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        screen->findChild<QLineEdit*>("recherche")->setText("abel");
        screen->_search();
        QTRY_COMPARE(screen->list()->count(), 1);
        QVERIFY(clickPart(screen->list(), 0, "voirComme"));
        QCOMPARE(dialog()->title()->text(), "Voir comme cet utilisateur ?");
        // The last label of the dialog holds the explanation. The joined name gets a further
        // isolate of its own inside the sentence.
        QVERIFY(dialog()->findChildren<QLabel*>().last()->text().contains(
            "session de " + isolated(bothNames("Abel", "Yao")) + " pendant 1 h"));
        // Needs this->, because the fetched column `answer` hides the method of the same name.
        QVERIFY(this->answer(true));
        QTRY_COMPARE(f.backend().count("/admin/impersonate/u1", "POST"), 1);
        // After a refusal nothing may be half done: the administrator's token is still in use,
        // nothing has been set aside and no name is announced.
        if (banner.isEmpty()) {
            QTRY_COMPARE(shownSnack(), "Exception: Jeton d'impersonation manquant.");
            QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>(adminAccess));
            QVERIFY(!f.env.credentials->peek("admin_stash_access"));
            QVERIFY(!ImpersonationNotifier::instance().name());
            return;
        }
        QTRY_COMPARE(ImpersonationNotifier::instance().name(), std::optional<QString>(banner));
        // The tokens have changed places: the received one is now in use and the administrator's
        // lies in the stash, from which leaving restores it.
        QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>("imp"));
        QCOMPARE(f.env.credentials->peek("refresh_token"), std::optional<QString>(""));
        QCOMPARE(f.env.credentials->peek("admin_stash_access"), std::optional<QString>(adminAccess));
        QTRY_COMPARE(pageName(f.nav()), "MainScreen");
        // The whole stack was replaced, so going back cannot lead from the user's session to an
        // administration page.
        QCOMPARE(f.nav()->depth(), 1);
    }

    void impersonationCancelled() {
        state().details.insert(
            "o1", QJsonObject{{"memberships", QJsonArray{QJsonObject{{"user", user("u1", "Awa", "K")}}}}});
        auto* detail = openRoute<AdminOrgDetailScreen>(route::adminOrgDetail, {{"id", "o1"}, {"name", "O"}});
        QVERIFY(detail && settled(detail->states()));
        // The same action exists on a member's row of an organisation, and it asks for the same
        // confirmation.
        QVERIFY(clickPart(detail->members(), 0, "voirComme"));
        QVERIFY(answer(false));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/admin/impersonate"), 0);
        // No stash means that the switch of tokens never began.
        QVERIFY(!f.env.credentials->peek("admin_stash_access"));
    }

    // Through the application's root: the banner and "Quitter", a 401 that ends
    // the impersonation, the banner back after a restart, a second start refused.
    void impersonationInTheApplication() {
        // The part with the refused session depends on this handler, which the test has to install
        // itself because it does not go through the program's normal start.
        app_root::installSessionExpiredHandler();
        testenv::addStandInPage(route::login, "LoginScreen");
        // The viewed user is marked as an administrator as well, since the test opens the user
        // list again from inside that session.
        state().users =
            QJsonArray{user("u1", "Abel", "Yao", {{"isActive", true}, {"isPlatformAdmin", true}})};
        // Both tokens are kept from before the first start, to be compared once the impersonation
        // has ended.
        const QString adminAccess = *f.env.credentials->peek("access_token");
        const QString adminRefresh = *f.env.credentials->peek("refresh_token");
        app = std::make_unique<TavikEventApp>();
        app->resize(860, 700);
        app->show();
        ImpersonationWrap* wrap = app->wrap();
        // From here on routes act on the application's own navigator and no longer on the
        // fixture's, so dialogs and pages are looked up there.
        routes::replaceAll(route::adminUsers);
        auto* screen = qobject_cast<AdminUsersScreen*>(app->navigator()->currentPage());
        QVERIFY(screen);
        screen->findChild<QLineEdit*>("recherche")->setText("abel");
        screen->_search();
        QTRY_COMPARE(screen->list()->count(), 1);
        QVERIFY(clickPart(screen->list(), 0, "voirComme"));
        QVERIFY(answer(true, app->navigator()));
        QTRY_VERIFY(wrap->impersonationBanner()->isVisible());
        QCOMPARE(wrap->impersonationBanner()->findChild<QLabel*>()->text(),
                 "Vous voyez comme " + isolated(QStringLiteral("Abel Yao")));
        // The banner shows a name that comes from data, so it must not be open to markup.
        QCOMPARE(wrap->impersonationBanner()->findChild<QLabel*>()->textFormat(), Qt::PlainText);
        QTRY_COMPARE(pageName(app->navigator()), "MainScreen");
        grabBoth(app.get(), app->navigator(), "bandeau");

        // A second start while viewing as a user is refused. The user viewed is
        // an administrator too, so the list answers: the refusal is the application's.
        f.accounts().platformAdmins.insert(f.backend().subjectOf(*f.env.credentials->peek("access_token")));
        routes::open(route::adminUsers);
        auto* again = qobject_cast<AdminUsersScreen*>(app->navigator()->currentPage());
        again->findChild<QLineEdit*>("recherche")->setText("abel");
        again->_search();
        QTRY_COMPARE(again->list()->count(), 1);
        // Taken before the second attempt, to show that the refusal leaves the running session's
        // token as it was.
        const QString viewing = *f.env.credentials->peek("access_token");
        QVERIFY(clickPart(again->list(), 0, "voirComme"));
        QVERIFY(answer(true, app->navigator()));
        QTRY_COMPARE(shownSnack(), "Une session « Voir comme » est déjà ouverte : quittez-la d'abord.");
        QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>(viewing));
        QCOMPARE(f.env.credentials->peek("admin_stash_access"), std::optional<QString>(adminAccess));

        // The program restarts: the name in memory is gone, the stash stays.
        app.reset();
        // Clears the name held in memory, as the end of the process would. The stored credentials
        // are kept, and the next application finds the impersonation there.
        emit SessionEvents::instance().sessionCleared();
        QVERIFY(!ImpersonationNotifier::instance().name());
        app = std::make_unique<TavikEventApp>();
        app->resize(860, 700);
        app->show();
        // The banner returns without a new start, and with the same name, so both must have come
        // from what was stored.
        QTRY_VERIFY(app->wrap()->impersonationBanner()->isVisible());
        QCOMPARE(app->wrap()->impersonationBanner()->findChild<QLabel*>()->text(),
                 "Vous voyez comme " + isolated(QStringLiteral("Abel Yao")));
        // Opened while still viewing as the user, so that the page's next search is sent with the
        // token about to be refused.
        routes::replaceAll(route::adminUsers);

        // The backend refuses the viewed session: it ends, the administrator's is back.
        f.backend().revokeAccess(viewing);
        f.backend().clearRequests();
        auto* users = qobject_cast<AdminUsersScreen*>(app->navigator()->currentPage());
        users->findChild<QLineEdit*>("recherche")->setText("abel");
        users->_search();
        // The banner goes first in the checks because it marks the end of the impersonation; only
        // then are the stored tokens compared.
        QTRY_VERIFY(!app->wrap()->impersonationBanner()->isVisible());
        QTRY_COMPARE(pageName(app->navigator()), "MainScreen");
        QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>(adminAccess));
        QCOMPARE(f.env.credentials->peek("refresh_token"), std::optional<QString>(adminRefresh));
        QVERIFY(!f.env.credentials->peek("admin_stash_access"));
        // The 401 must end the impersonation directly: renewing the viewed session is not tried.
        QCOMPARE(f.issuedCount("/auth/refresh"), 0);

        // "Quitter" after a new start puts the administrator's tokens back.
        await(ImpersonationNotifier::instance().start("autre", "Bintou"));
        QTRY_VERIFY(app->wrap()->impersonationBanner()->isVisible());
        QTest::mouseClick(app->wrap()->findChild<QPushButton*>("quitterImpersonation"), Qt::LeftButton);
        QTRY_VERIFY(!app->wrap()->impersonationBanner()->isVisible());
        QCOMPARE(f.env.credentials->peek("access_token"), std::optional<QString>(adminAccess));
    }

    // Starting and leaving "Voir comme" starts the application again in the new
    // session: what a screen kept watching (the dashboard's greeting) is read again.
    void impersonationReadsTheSessionAgain() {
        app_root::installSessionExpiredHandler();
        // Gives the backend the dashboard's answers. It lives as long as this test, since the
        // greeting is read again after each change of session.
        FakeDashboard dashboard(f.backend());
        f.backend().setCollection("/event/espaces", {});
        // The impersonated user needs an account of its own, so the backend can answer the
        // dashboard for Abel once the session is his.
        f.backend().addAccount({.login = "abel", .password = "x", .user = user("u1", "Abel", "Yao")});
        state().users = QJsonArray{user("u1", "Abel", "Yao", {{"isActive", true}})};
        QString greeted;
        // Owner of the listener, in the place of a screen that stays open. Declared after
        // `greeted`, it is destroyed first, so nothing can write to the string once that is gone.
        QObject mainScreen;
        // A value counts only when no reload is running, because the former user's data may still
        // be present while the new one is being fetched.
        providers().listen(dashboardProvider, &mainScreen, [&greeted](const AsyncValue<DashboardData>& v) {
            if (v.hasValue() && !v.isLoading())
                greeted = v.value().firstName;
        });
        // The starting point: the administrator's own greeting must have arrived, or the change to
        // "Abel" would prove nothing.
        QTRY_COMPARE(greeted, "Awa");

        auto* screen = openRoute<AdminUsersScreen>(route::adminUsers);
        screen->findChild<QLineEdit*>("recherche")->setText("abel");
        screen->_search();
        QTRY_COMPARE(screen->list()->count(), 1);
        QVERIFY(clickPart(screen->list(), 0, "voirComme"));
        QVERIFY(answer(true));
        QTRY_COMPARE(pageName(f.nav()), "MainScreen");
        // No code here asks for the dashboard again; the new greeting comes only from the change
        // of session.
        QTRY_COMPARE(greeted, "Abel");

        await(ImpersonationNotifier::instance().stop());
        // Leaving must have the same effect the other way round, so the greeting does not stay
        // with the viewed user.
        QTRY_COMPARE(greeted, "Awa");
    }

    // --- Activity -----------------------------------------------------------------

    void activityLabels_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        // True when the code has no icon of its own and gets the general one.
        QTest::addColumn<bool>("history");
        QTest::newRow("impersonation") << "ADMIN_IMPERSONATE"
                                       << "Impersonation admin" << false;
        QTest::newRow("create") << "CREATE"
                                << "Création" << false;
        // Codes are compared with their case, so "create" is unknown: it is shown as it stands,
        // with the general icon.
        QTest::newRow("lower case is another code") << "create"
                                                    << "create" << true;
        QTest::newRow("other code") << "EXPORT"
                                    << "EXPORT" << true;
        // Without a code there is nothing to show, so a general word takes its place.
        QTest::newRow("none") << ""
                              << "Action" << true;
    }
    void activityLabels() {
        QFETCH(QString, action);
        QFETCH(QString, label);
        QFETCH(bool, history);
        QCOMPARE(_LogTile::_label(action), label);
        // The icon for a made-up code serves as the reference. The test therefore need not know
        // which icon is the general one.
        QCOMPARE(_LogTile::_iconFor(action) == _LogTile::_iconFor("SOMETHING"), history);
    }

    void activityScreen() {
        // A complete entry, one with only an e-mail and a date that cannot be read, and one that
        // is nearly empty.
        state().activity =
            QJsonArray{QJsonObject{{"action", "LOGIN"},
                                   {"entityType", "Session"},
                                   {"user", QJsonObject{{"firstName", "Awa"}, {"lastName", "Koné"}}},
                                   {"createdAt", "2026-12-15T23:30:00.000Z"}},
                       QJsonObject{{"user", QJsonObject{{"email", "a@b.ci"}}}, {"createdAt", "hier"}},
                       QJsonObject{{"entityType", ""}}};
        auto* screen = openRoute<AdminActivityScreen>(route::adminActivity);
        QVERIFY(screen && settled(screen->states()));
        QCOMPARE(screen->findChild<AppBar*>()->title(), "Activité");
        // Opened without an organisation, so the query holds the limit alone and no orgId.
        QCOMPARE(f.backend().lastRequest().rawQuery, "limit=100");
        ListView* list = screen->list();
        QCOMPARE(drawnText(list, 0, "libelle"), "Connexion");
        QCOMPARE(drawnText(list, 0, "details"),
                 isolated("Session") + " · " + isolated(bothNames("Awa", "Koné")));
        // As written: no time-zone change.
        QCOMPARE(drawnText(list, 0, "date"), "15/12/2026 · 23:30");
        QCOMPARE(drawnText(list, 1, "libelle"), "Action");
        // A detail standing alone is drawn without isolates; they appear only where several are
        // joined.
        QCOMPARE(drawnText(list, 1, "details"), "a@b.ci");
        // "hier" is not a date in the expected form, so the part is left out and the raw text is
        // not shown.
        QVERIFY(!hasPart(list, 1, "date"));
        QCOMPARE(drawnText(list, 2, "details"), "");
        grabBoth(screen, f.nav(), "activite");

        // Changed while the page is open; the refresh button has to bring the new, empty list and
        // switch the page to its empty state.
        state().activity = QJsonArray{};
        QTest::mouseClick(screen->findChild<QToolButton*>("actualiser"), Qt::LeftButton);
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Empty);
    }

    // --- Landing texts -----------------------------------------------------------

    void landingTexts() {
        // Three fields in two groups, with "En-tête" split around "Corps". Only the JSON value
        // true makes a field multiline: "cta" has the text "true" and must get a single line.
        state().landing = QJsonArray{
            QJsonObject{{"key", "title"},
                        {"label", "Titre"},
                        {"group", "En-tête"},
                        {"value", "Bonjour"},
                        {"def", "Défaut"}},
            QJsonObject{{"key", "body"},
                        {"label", "Texte"},
                        {"group", "Corps"},
                        {"value", QJsonValue::Null},
                        {"def", "Long"},
                        {"multiline", true}},
            QJsonObject{{"key", "cta"}, {"label", "Bouton"}, {"group", "En-tête"}, {"multiline", "true"}}};
        auto* screen = openRoute<AdminLandingScreen>(route::adminLanding);
        QVERIFY(screen && settled(screen->states()));
        // The casts are checks in themselves: a field built as the wrong kind of editor gives null
        // and fails just below.
        auto* title = qobject_cast<QLineEdit*>(screen->field("title"));
        auto* body = qobject_cast<QPlainTextEdit*>(screen->field("body"));
        QVERIFY(title && body && qobject_cast<QLineEdit*>(screen->field("cta")));
        QCOMPARE(title->text(), "Bonjour");
        // The stored value is null, so the field stays empty and the default text appears only as
        // a hint.
        QCOMPARE(body->placeholderText(), "Long");
        QStringList groups;
        // Header labels that are not shown are passed over, so only what the reader sees is
        // compared: two headers, in order of first appearance.
        for (QLabel* g : screen->findChildren<QLabel*>("groupe"))
            if (g->isVisibleTo(screen))
                groups << g->text();
        QCOMPARE(groups, (QStringList{"EN-TÊTE", "CORPS"}));
        grabBoth(screen, f.nav(), "landing");

        // An emptied text is sent as "" and not left out, and the field then shows its default as
        // a hint.
        title->setText("");
        body->setPlainText("  ligne 1\nligne 2  ");
        qobject_cast<QLineEdit*>(screen->field("cta"))->setText(kHostile);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        // Checked straight after the click, before any answer: the button must be blocked while
        // the save is under way.
        QVERIFY(screen->saveButton()->isBusy());
        QTRY_COMPARE(shownSnack(), "Textes enregistrés — visibles au prochain chargement de la page.");
        // All fields go in one request, keyed by their names. Spaces at both ends are removed
        // while the line break inside the text is kept.
        QCOMPARE(
            f.backend().requestsTo("/admin/landing", "PUT").first().json(),
            QJsonValue(QJsonObject{
                {"content", QJsonObject{{"title", ""}, {"body", "ligne 1\nligne 2"}, {"cta", kHostile}}}}));
        // The reload keeps what the fields hold, surrounding spaces included.
        QTRY_COMPARE(f.backend().count("/admin/landing", "GET"), 2);
        // The button is free again only after the reload, so from here on the fields are in their
        // final state.
        QTRY_VERIFY(!screen->saveButton()->isBusy());
        QCOMPARE(body->toPlainText(), "  ligne 1\nligne 2  ");
        QCOMPARE(title->placeholderText(), "Défaut");

        f.backend().failNext(503, "/admin/landing");
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(), "Échec : ApiException(503): Erreur simulée");
        // The failed save does not reload, so what has been typed is not put at risk.
        QCOMPARE(f.backend().count("/admin/landing", "GET"), 2);
    }

    // A save the backend answered with a failure always says something: a 500
    // may come after the texts were written, so it is uncertain and the retry
    // goes under its key; a 503 or a 400 wrote nothing and says it failed.
    void landingSaveAnswered_data() {
        // The helper supplies the rows and the columns status, landed and said; %1 is where the
        // status goes in the message for saves that failed for certain.
        write_faults::answeredRows("Échec : ApiException(%1): Erreur simulée");
    }
    void landingSaveAnswered() {
        QFETCH(int, status);
        QFETCH(bool, landed);
        QFETCH(QString, said);
        state().landing = QJsonArray{QJsonObject{{"key", "title"}, {"label", "Titre"}, {"value", "Bonjour"}}};
        auto* screen = openRoute<AdminLandingScreen>(route::adminLanding);
        QVERIFY(screen && settled(screen->states()));
        qobject_cast<QLineEdit*>(screen->field("title"))->setText("Bienvenue");
        // `landed` decides whether the texts are written before the failing answer is given, the
        // very thing the page cannot see from the status alone.
        write_faults::answerNext(f.backend(), status, landed, "/admin/landing", "PUT");
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(), said);
        // Waits for the button, because the second save below has to start from a page that is
        // free again.
        QTRY_VERIFY(!screen->saveButton()->isBusy());
        // Looks at the stored text itself, to make sure the row's case was really produced before
        // the retry.
        QCOMPARE(state().landing[0].toObject().value("value").toString(), landed ? "Bienvenue" : "Bonjour");

        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(shownSnack(), "Textes enregistrés — visibles au prochain chargement de la page.");
        QCOMPARE(state().landing[0].toObject().value("value").toString(), "Bienvenue");
        // Whether the second save goes under the first one's key depends on what was said: after
        // an uncertain outcome it must, so that a write already done is recognised.
        QCOMPARE(write_faults::retryKey(f.backend(), "/admin/landing", "PUT"),
                 write_faults::retryKeyAfter(said));
    }

    void landingLoadFails() {
        f.backend().failNext(500, "/admin/landing");
        auto* screen = openRoute<AdminLandingScreen>(route::adminLanding);
        QVERIFY(screen && settled(screen->states()));
        // A failed load ends in the state named Empty, so the error text below is what tells it
        // from a page without texts.
        QCOMPARE(screen->states()->state(), AsyncStateView::State::Empty);
        QCOMPARE(screen->findChild<QLabel*>("echec")->text(), "ApiException(500): Erreur simulée");
        // With no fields loaded there is nothing to save, so the button is not offered.
        QVERIFY(!screen->saveButton()->isVisible());
    }

    // --- Access requests -----------------------------------------------------------

    void accessRequests() {
        state().betaEnabled = false;
        // The first request has no status, the second has one that is unknown together with a null
        // name, and the third is already marked as added.
        state().betaItems = QJsonArray{QJsonObject{{"id", "b1"},
                                                   {"name", "Adjoua"},
                                                   {"email", "a@x.ci"},
                                                   {"phone", "07 58 12 34 90"},
                                                   {"message", "Deux salles"},
                                                   {"createdAt", "2026-12-14T16:45:00.000Z"}},
                                       QJsonObject{{"id", "b2"},
                                                   {"name", QJsonValue::Null},
                                                   {"email", ""},
                                                   {"phone", "+225 01 23 45 67 89"},
                                                   {"status", "weird"},
                                                   {"message", ""}},
                                       QJsonObject{{"id", "b3"}, {"name", "Awa"}, {"status", "added"}}};
        auto* screen = openRoute<AdminBetaScreen>(route::adminBeta);
        QVERIFY(screen && settled(screen->states()));
        QCOMPARE(screen->findChild<QLabel*>("formulaireSousTitre")->text(),
                 "Masqué : les visiteurs ne voient pas le formulaire");
        QCOMPARE(screen->findChild<QLabel*>("nbDemandes")->text(), "3");
        // The counter says 1 although two rows below read "À traiter". An unknown status is drawn
        // with that label but the counter does not follow the labels.
        QCOMPARE(screen->findChild<QLabel*>("nbATraiter")->text(), "1");
        QVERIFY(screen->findChild<QLabel*>("nbATraiter")->property("priceLabel").toBool());
        ListView* list = screen->list();
        QCOMPARE(drawnText(list, 0, "statut"), "À traiter");
        QCOMPARE(drawnText(list, 0, "message"), "Deux salles");
        QVERIFY(hasPart(list, 0, "date"));
        QCOMPARE(drawnText(list, 1, "statut"), "À traiter");
        // An empty message is treated like an absent one and takes no room on the card.
        QVERIFY(!hasPart(list, 1, "message"));
        QVERIFY(!hasPart(list, 1, "date"));
        QCOMPARE(drawnText(list, 2, "statut"), "Ajouté");
        grabBoth(screen, f.nav(), "demandes");

        // Copying an empty e-mail copies it and says so.
        QVERIFY(clickPart(list, 1, "ligneEmail"));
        QCOMPARE(f.env.clipboard->text(), "");
        QCOMPARE(shownSnack(), "E-mail copié : ");
        QVERIFY(clickPart(list, 0, "lignePhone"));
        QCOMPARE(shownSnack(), "Numéro copié : 07 58 12 34 90");

        // The switch sends the new position and moves with the reloaded answer.
        auto* toggle = screen->findChild<ToggleSwitch*>("formulaire");
        // The stored position is off. The click asks for on, and the checks just below expect the
        // switch not to move yet.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(screen->isBusy());
        // While busy, further actions are dropped.
        screen->_menuFor(state().betaItems[0].toObject())->findChild<QAction*>("delete")->trigger();
        // Moves only now, with the stored answer, and the screen is then free for the next action.
        QTRY_VERIFY(toggle->isChecked());
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(f.backend().requestsTo("/admin/beta-access/settings", "PATCH").first().json(),
                 QJsonValue(QJsonObject{{"enabled", true}}));
        // The deletion triggered during the save was dropped, not queued: nothing has been sent
        // even now that the screen is free.
        QCOMPARE(f.issuedCount("/admin/beta-access/", "DELETE"), 0);
        QVERIFY(screen->findChild<QLabel*>("formulaireSousTitre")
                    ->text()
                    .startsWith("Visible sur 127.0.0.1 (section"));

        // The menu's entries.
        screen->_menuFor(state().betaItems[0].toObject())->findChild<QAction*>("contacted")->trigger();
        QTRY_COMPARE(f.backend().count("/admin/beta-access/b1", "PATCH"), 1);
        QCOMPARE(f.backend().requestsTo("/admin/beta-access/b1", "PATCH").first().json(),
                 QJsonValue(QJsonObject{{"status", "contacted"}}));
        // The row takes its new label from the refreshed list, found at the same position as
        // before.
        QTRY_COMPARE(drawnText(list, 0, "statut"), "Contacté");
        QTRY_VERIFY(!screen->isBusy());
        // Index 2 is the request already added, so the two rows used below keep their positions
        // after it is gone.
        screen->_menuFor(state().betaItems[2].toObject())->findChild<QAction*>("delete")->trigger();
        QTRY_COMPARE(list->count(), 2);

        // A failed action says so; the list stays as it was.
        f.backend().failNext(503, "/admin/beta-access/b2");
        // Needed before the next action: while the deletion is still being finished, the screen
        // would drop it and the awaited message would never come.
        QTRY_VERIFY(!screen->isBusy());
        screen->_menuFor(state().betaItems[1].toObject())->findChild<QAction*>("rejected")->trigger();
        QTRY_COMPARE(shownSnack(), "Erreur : ApiException(503): Erreur simulée");
        QCOMPARE(drawnText(list, 1, "statut"), "À traiter");
    }

    void whatsApp_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("url");
        // The spaces go, leaving ten digits, 0758123490. The country code 225 is then put in
        // front, which gives 2250758123490.
        QTest::newRow("ten digits with spaces") << "07 58 12 34 90"
                                                << "https://wa.me/2250758123490";
        // Without the plus sign and the spaces the number already starts with 225, so nothing is
        // added and the result is the same as above.
        QTest::newRow("with the country code") << "+225 07 58 12 34 90"
                                               << "https://wa.me/2250758123490";
        // An empty number gets no country code either; the link is opened with nothing after its
        // last slash.
        QTest::newRow("empty") << ""
                               << "https://wa.me/";
    }
    void whatsApp() {
        QFETCH(QString, phone);
        QFETCH(QString, url);
        state().betaItems = QJsonArray{QJsonObject{{"id", "b1"}, {"name", "A"}, {"phone", phone}}};
        auto* screen = openRoute<AdminBetaScreen>(route::adminBeta);
        QVERIFY(screen && settled(screen->states()));
        QVERIFY(clickPart(screen->list(), 0, "whatsapp"));
        QCOMPARE(f.env.urls->opened.last().toString(), url);
        // From here the launcher reports that it cannot open anything, so the same click has to
        // lead to a message.
        f.env.urls->unavailable = true;
        QVERIFY(clickPart(screen->list(), 0, "whatsapp"));
        QCOMPARE(shownSnack(), "Impossible d'ouvrir WhatsApp.");
    }

    void accessRequestsEmptyAndFailing() {
        // Empty data and a failing first read together: the error comes first, then the retry
        // shows the empty list.
        state().betaItems = QJsonArray{};
        f.backend().failNext(500, "/admin/beta-access");
        auto* screen = openRoute<AdminBetaScreen>(route::adminBeta);
        QVERIFY(screen && settled(screen->states()));
        QCOMPARE(screen->states()->errorText(), "Erreur : ApiException(500): Erreur simulée");
        QTest::mouseClick(screen->states()->errorView()->retryButton(), Qt::LeftButton);
        // No requests is still the content state, not the empty one, because the switch for the
        // form has to remain within reach.
        QTRY_COMPARE(screen->states()->state(), AsyncStateView::State::Content);
        QVERIFY(screen->findChild<QLabel*>("aucuneDemande")->isVisible());
        QCOMPARE(screen->findChild<QLabel*>("activez")->text(),
                 "Activez le formulaire ci-dessus : il apparaîtra sur 127.0.0.1.");
        QCOMPARE(screen->findChild<QLabel*>("nbATraiter")->text(), "0");
        // The counter's emphasis goes with its value: set for 1 in accessRequests(), not set for 0
        // here.
        QVERIFY(!screen->findChild<QLabel*>("nbATraiter")->property("priceLabel").toBool());
    }

    // The console offline: the figures' error, the tiles still there.
    void consoleOffline() {
        // Two requests are dropped, as many as the console sends on opening: one for the figures
        // and one for the settings.
        f.backend().dropNext("/admin/", 2);
        AdminConsoleScreen* console = openConsole();
        QVERIFY(console);
        QVERIFY(console->findChild<QLabel*>("apercuErreur")->text().startsWith("Erreur : "));
        // The tiles do not depend on either request, so the other pages can still be reached.
        QVERIFY(console->findChild<ActionTile*>("tuile_" + route::adminUsers)->isVisible());
        grabBoth(console, f.nav(), "console_horsligne");
    }
};

// Expands to a main() that creates the application object the widgets need and runs every test
// slot. The generated file included after it is required because a class with Q_OBJECT is defined
// in a .cpp file.
QTEST_MAIN(TstAdminScreens)
#include "tst_admin_screens.moc"
