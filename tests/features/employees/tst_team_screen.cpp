/*
 * Drives the team screen as a user would, with mouse clicks and typed text, against a fake backend
 * and a recording platform. Each case puts a team into the backend, opens the screen, waits until
 * it has left its loading state, and then checks what is painted, which requests were sent, and
 * what reached the clipboard and the opened links. Rows are painted and not built from widgets, so
 * they are read and clicked through the boxes recorded while painting. The fixture is started
 * before and stopped after each case.
 */
#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "features/employees/screens/team_screen.h"
#include "features/employees/team_invite.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/form_widgets.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

// Markup as a name. It must be shown letter for letter, never interpreted as an image or bold
// text.
const QString kHostile = QStringLiteral("<img src=/etc/x.png><b>X</b>");
// A name pasted from a chat: Arabic, stray direction marks, 300 letters.
const QString kArabicName =
    QStringLiteral("\u202E\u0639\u0627\u0626\u0634\u0629 \u2067\u0645\u062D\u0645\u062F\u2069 ") +
    QStringLiteral("\u0632\u064A\u0646\u0628 ").repeated(58) + QStringLiteral("\u2069");
// The path serves two purposes: it is where the fake team is stored and where failures of the list
// request are aimed.
const QString kTeam = QStringLiteral("/event/equipe");

// Builds a member as the backend would send it. The code follows from the id, so id "1" has the
// code TAV-1, which later cases expect on the clipboard. `statut` and `actif` are independent: a
// member can be ACTIVE and still switched off.
QJsonObject membre(const QString& id, const QString& nom, const QString& statut, const QString& role,
                   bool actif = true, const QString& telephone = {}) {
    QJsonObject m{{"id", id},         {"nom", nom},   {"code", "TAV-" + id.toUpper()},
                  {"statut", statut}, {"role", role}, {"actif", actif}};
    // Without a telephone the key is left out altogether, not sent as an empty string.
    if (!telephone.isEmpty())
        m.insert("telephone", telephone);
    return m;
}

QString snack() {
    return testenv::shownSnack();
}

// Finds the open dialog of the wanted type through the fixture's navigator; callers check the
// result for null before using it.
template <class Dialog> Dialog* overlay(testenv::AppFixture& f) {
    return testenv::overlayOf<Dialog>(f.nav());
}

// QVERIFY returns from this helper only. A missing button is recorded as a failure, but the
// calling test goes on to its next line.
void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the painted box `name` of `row`, or the row's middle when empty.
void clickRow(TeamList* list, int row, const QString& name = {}) {
    const RowCanvas::Recording drawn = list->paintedRow(row);
    QVERIFY(name.isEmpty() || drawn.contains(name));
    const QPoint at = name.isEmpty() ? list->rowRect(row).center() : drawn[name].rect.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The menu may open a moment after the click, hence the wait. Actions are found by object name, so
// the tests do not depend on their labels.
void chooseFromMenu(TeamScreen* screen, const char* value) {
    QTRY_VERIFY(screen->openMenu());
    auto* action = screen->openMenu()->findChild<QAction*>(QLatin1String(value));
    QVERIFY(action);
    action->trigger();
    // Triggering an action from code does not dismiss a popup as a mouse click would, so the menu
    // is closed by hand.
    screen->openMenu()->close();
}

} // namespace

// Each case gets its own backend and window through init() and cleanup(). Two of them restart the
// fixture in their body to run it with other options.
class TstTeamScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // A reference and not a copy, so the clipboard and links read here are those of the fixture
    // itself.
    testenv::Platform& env = f.env;

    // The team is stored before the screen is created, so its first load finds it. Returns null if
    // the screen is still loading when the wait ends; Empty and Error also count as loaded, so
    // callers check the state they expect.
    TeamScreen* openTeam(const QJsonArray& team) {
        f.backend().setCollection(kTeam, team);
        auto* screen = f.open(new TeamScreen);
        // QVERIFY contains a plain `return;`, which does not compile in a function that returns a
        // pointer. The lambda gives it a void function to return from.
        [&] { QVERIFY(f.show()); }();
        return testenv::waitFor([&] { return screen->state() != TeamScreen::State::Loading; }) ? screen
                                                                                               : nullptr;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // Members are filed into three groups: active, switched off, and pending, with a header only
    // for a group that has members. In the first row the backend sends Inès, Awa, Koffi and the
    // screen shows Awa, Koffi, Inès.
    void listsActiveThenPending_data() {
        QTest::addColumn<QJsonArray>("team");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("names"); // in the order shown
        QTest::newRow("both") << QJsonArray{membre("1", "Inès", "PENDING", "serveur"),
                                            membre("2", "Awa", "ACTIVE", "caissier"),
                                            membre("3", "Koffi", "ACTIVE", "gerant", false)}
                              << QStringList{"Membres actifs · 1", "Désactivés · 1",
                                             "En attente d'activation · 1"}
                              << QStringList{"Awa", "Koffi", "Inès"};
        QTest::newRow("switched off before active")
            << QJsonArray{membre("3", "Koffi", "ACTIVE", "gerant", false),
                          membre("2", "Awa", "ACTIVE", "caissier")}
            << QStringList{"Membres actifs · 1", "Désactivés · 1"} << QStringList{"Awa", "Koffi"};
        // An EXPIRED invitation is counted with the pending ones. Its name is the markup text,
        // which has to come out of the painted row unchanged.
        QTest::newRow("pending only")
            << QJsonArray{membre("1", "Inès", "PENDING", "serveur"),
                          membre("2", kHostile, "EXPIRED", "comptable")}
            << QStringList{"En attente d'activation · 2"} << QStringList{"Inès", kHostile};
        QTest::newRow("active only") << QJsonArray{membre("2", "Awa", "ACTIVE", "caissier")}
                                     << QStringList{"Membres actifs · 1"} << QStringList{"Awa"};
    }
    void listsActiveThenPending() {
        QFETCH(QJsonArray, team);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, names);
        TeamScreen* screen = openTeam(team);
        QVERIFY(screen);
        QCOMPARE(screen->state(), TeamScreen::State::List);
        QCOMPARE(screen->headers(), headers);
        QStringList shown;
        // count() covers the members only; headers are not rows, so row 0 is the first member.
        for (int row = 0; row < screen->list()->count(); ++row)
            shown << screen->list()->paintedRow(row).value("nom").text;
        QCOMPARE(shown, names);
        QVERIFY(screen->findChild<QPushButton*>("inviterNouveau")->isVisible());
    }

    // The backend lists Koffi first, but being switched off he moves to row 1, behind Awa.
    void activeButSwitchedOffShowsDesactive() {
        TeamScreen* screen = openTeam({membre("3", "Koffi", "ACTIVE", "serveur", false),
                                       membre("4", "Awa", "ACTIVE", "serveur", true)});
        QVERIFY(screen);
        // Filed after the active member, under its own header.
        const RowCanvas::Recording off = screen->list()->paintedRow(1);
        QCOMPARE(off.value("nom").text, QStringLiteral("Koffi"));
        QCOMPARE(off.value("desactive").text, QStringLiteral("Désactivé"));
        QCOMPARE(off.value("role").text, QStringLiteral("🍽️ Serveur"));
        // The mark must be missing from the other member's painting, not merely blank.
        QVERIFY(!screen->list()->paintedRow(0).contains("desactive"));
    }

    // An empty team and a failed load are two different states with their own views: the first is
    // a valid answer, the second offers a retry.
    void emptyAndFailedStates() {
        TeamScreen* screen = openTeam({});
        QVERIFY(screen);
        QCOMPARE(screen->state(), TeamScreen::State::Empty);
        QVERIFY(screen->findChild<QWidget*>("_EmptyTeam")->isVisible());
        f.stop();
        f.start({.manualRetries = true});
        // The failure is queued before the screen opens, so the first load meets it. The team is
        // already stored at that point, so the retry button leads straight to the list.
        f.backend().failNext(500, kTeam);
        screen = openTeam({membre("2", "Awa", "ACTIVE", "caissier")});
        QVERIFY(screen);
        QCOMPARE(screen->state(), TeamScreen::State::Error);
        QVERIFY(screen->findChild<QWidget*>("_ErreurEquipe")->isVisible());
        click(screen->findChild<QPushButton*>("reessayer"));
        QTRY_COMPARE(screen->state(), TeamScreen::State::List);
    }

    // The path column repeats the number rules at the level of the whole screen. "070700000" has
    // nine digits and gives /225070700000, while an input without digits gives just "/".
    void inviteSendsAndOpensWhatsApp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("number"); // the link's path
        // The spaces around the name are intended: the request must carry it trimmed.
        QTest::newRow("hint form") << " Awa Koné "
                                   << "07 07 00 00 00"
                                   << "role_gerant"
                                   << "/2250707000000";
        QTest::newRow("with +225") << "Awa"
                                   << "+225 07 07 00 00 00"
                                   << ""
                                   << "/2250707000000";
        QTest::newRow("00 and a long number") << "Awa"
                                              << "0033612345678"
                                              << ""
                                              << "/33612345678";
        QTest::newRow("nine digits") << "Awa"
                                     << "070700000"
                                     << ""
                                     << "/225070700000";
        QTest::newRow("no digit") << "Awa"
                                  << " - - "
                                  << ""
                                  << "/";
        QTest::newRow("no phone") << "Awa"
                                  << ""
                                  << ""
                                  << "/";
    }
    void inviteSendsAndOpensWhatsApp() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, role);
        QFETCH(QString, number);
        TeamScreen* screen = openTeam({});
        QVERIFY(screen);
        click(screen->findChild<QToolButton*>("inviter"));
        auto* sheet = overlay<_InviteSheet>(f);
        QVERIFY(sheet);
        // The sheet starts on this role, so rows with an empty role column send "caissier" without
        // clicking anything.
        QCOMPARE(sheet->selectedRole(), EmployeeRole::caissier);
        sheet->findChild<QLineEdit*>("nomInvite")->setText(name);
        sheet->findChild<QLineEdit*>("telephoneInvite")->setText(phone);
        if (!role.isEmpty())
            click(sheet->findChild<QPushButton*>(role));
        click(sheet->findChild<QPushButton*>("genererCode"));
        // The request is answered later, so the snack bar is the sign that the invitation was
        // created, the code copied and the link opened.
        QTRY_VERIFY(snack().startsWith("Code "));
        const QJsonObject sent =
            f.backend().requestsTo("/event/equipe/invitations", "POST").value(0).jsonObject();
        QCOMPARE(sent.value("nom").toString(), name.trimmed());
        // Button names are "role_" plus the value sent, so mid(5) turns "role_gerant" into
        // "gerant".
        QCOMPARE(sent.value("role").toString(), role.isEmpty() ? QStringLiteral("caissier") : role.mid(5));
        // The telephone is sent as typed, only trimmed: " - - " arrives as "- -". The number is
        // normalised for the link, not for the backend. Without a phone, a missing key and an
        // empty value both read as "" here.
        QCOMPARE(sent.value("telephone").toString(), phone.trimmed());
        // The code is made during the request, so it is taken from the snack bar as its second
        // word and then looked for in the clipboard and in the message.
        const QString code = snack().section(' ', 1, 1);
        QCOMPARE(snack(), "Code " + code + " créé et copié !");
        QCOMPARE(env.clipboard->text(), code);
        QCOMPARE(env.urls->opened.size(), 1);
        QCOMPARE(env.urls->opened[0].path(), number);
        QVERIFY(QUrlQuery(env.urls->opened[0])
                    .queryItemValue("text", QUrl::FullyDecoded)
                    .contains("*" + code + "*"));
        // The new member is listed as pending.
        QTRY_COMPARE(screen->headers(), QStringList{"En attente d'activation · 1"});
    }

    // The name is trimmed before it is judged, so three spaces count as no name. The sheet stays
    // open and is not left busy, so the user can go on typing.
    void blankNameDoesNothing() {
        TeamScreen* screen = openTeam({});
        QVERIFY(screen);
        click(screen->findChild<QPushButton*>("inviterPremier"));
        auto* sheet = overlay<_InviteSheet>(f);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("nomInvite"), "   ");
        // Refused as the click is handled: nothing was sent.
        click(sheet->findChild<QPushButton*>("genererCode"));
        // This counts the requests issued by the app.
        QCOMPARE(f.issuedCount("/invitations"), 0);
        QVERIFY(!sheet->isBusy());
        QCOMPARE(f.nav()->currentOverlay(), sheet);
    }

    // A refused invitation must cost the user nothing: the sheet stays open with the name and role
    // as entered, and can be sent again.
    void failedInviteKeepsTheSheet() {
        TeamScreen* screen = openTeam({});
        QVERIFY(screen);
        click(screen->findChild<QToolButton*>("inviter"));
        auto* sheet = overlay<_InviteSheet>(f);
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit*>("nomInvite"), "Awa");
        click(sheet->findChild<QPushButton*>("role_manager"));
        f.backend().failNext(500, "/invitations");
        click(sheet->findChild<QPushButton*>("genererCode"));
        QTRY_VERIFY(snack().startsWith("Échec : "));
        QCOMPARE(f.nav()->currentOverlay(), sheet);
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->findChild<QLineEdit*>("nomInvite")->text(), QStringLiteral("Awa"));
        QCOMPARE(sheet->selectedRole(), EmployeeRole::manager);
        // WhatsApp is opened only once the invitation exists; otherwise a code unknown to the
        // backend could be sent out.
        QVERIFY(env.urls->opened.isEmpty());
    }

    // When no link can be opened, the message is shown in a dialog as well as copied, so the user
    // can see what is now on the clipboard.
    void withoutWhatsAppTheMessageIsShown() {
        env.urls->unavailable = true;
        TeamScreen* screen = openTeam({membre("1", "Inès", "PENDING", "serveur", true, "0707070707")});
        QVERIFY(screen);
        clickRow(screen->list(), 0, "renvoyer");
        auto* dialog = overlay<SheetScaffold>(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("messageInvitation"));
        // The expected text is built from the same member data by the same conversion. The message
        // holds the name, role and code but no date, so the moment of creation does not matter.
        const Invitation invitation = team_invite::_toInvitation(
            EquipeMembre::fromJson(membre("1", "Inès", "PENDING", "serveur", true, "0707070707")));
        QCOMPARE(dialog->findChild<QLabel*>("texteInvitation")->text(), team_invite::message(invitation));
        QCOMPARE(env.clipboard->text(), team_invite::message(invitation));
    }

    // The code was copied, then the message took its place: the snack bar says so.
    void inviteWithoutWhatsAppSaysTheMessageIsCopied() {
        env.urls->unavailable = true;
        TeamScreen* screen = openTeam({});
        QVERIFY(screen);
        click(screen->findChild<QToolButton*>("inviter"));
        auto* sheet = overlay<_InviteSheet>(f);
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>("nomInvite")->setText("Awa");
        click(sheet->findChild<QPushButton*>("genererCode"));
        QTRY_VERIFY(snack().startsWith("Code "));
        const QString code = snack().section(' ', 1, 1);
        // The wording differs from the normal case, because here the clipboard holds the whole
        // message and not just the code.
        QCOMPARE(snack(), "Code " + code + " créé. Le message d'invitation, avec le code, est copié.");
        QVERIFY(env.clipboard->text().contains("*" + code + "*"));
        auto* dialog = overlay<SheetScaffold>(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("messageInvitation"));
    }

    void resendPendingSaysSo() {
        TeamScreen* screen = openTeam({membre("1", "Inès", "PENDING", "serveur", true, "0707070707")});
        QVERIFY(screen);
        clickRow(screen->list(), 0, "renvoyer");
        // The name is isolated in this sentence too, so the expected text uses the same helper.
        QTRY_COMPARE(snack(), QStringLiteral("Message renvoyé à ") + isolated(QStringLiteral("Inès")));
        QCOMPARE(env.urls->opened.value(0).path(), QStringLiteral("/2250707070707"));
        QCOMPARE(env.clipboard->text(), QStringLiteral("TAV-1"));
    }

    // For an active member the code is copied and the link opened, but no message is shown, unlike
    // for a pending one.
    void resendActiveCodeSaysNothing() {
        TeamScreen* screen = openTeam({membre("2", "Awa", "ACTIVE", "caissier")});
        QVERIFY(screen);
        clickRow(screen->list(), 0, "menu");
        chooseFromMenu(screen, "reinvite");
        QTRY_COMPARE(env.urls->opened.size(), 1);
        QCOMPARE(env.clipboard->text(), QStringLiteral("TAV-2"));
        // Checked after the link was opened, so the resend has really taken place by the time the
        // snack bar is looked for.
        QVERIFY(!SnackBar::current());
    }

    // Choosing the role the member already has sends nothing. A refused change still counts one
    // request, because the refusal comes from the backend.
    void roleChange_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("patches");
        QTest::newRow("another role") << "role_gerant" << false << 1;
        QTest::newRow("the same role") << "role_caissier" << false << 0;
        QTest::newRow("refused") << "role_manager" << true << 1;
    }
    void roleChange() {
        QFETCH(QString, chosen);
        QFETCH(bool, fails);
        QFETCH(int, patches);
        TeamScreen* screen = openTeam({membre("2", "Awa", "ACTIVE", "caissier")});
        QVERIFY(screen);
        clickRow(screen->list(), 0, "menu");
        chooseFromMenu(screen, "role");
        SheetScaffold* sheet = overlay<SheetScaffold>(f);
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("roleSheet"));
        QCOMPARE(sheet->title()->text(), QStringLiteral("Modifier le rôle de Awa"));
        if (fails)
            f.backend().failNext(403, "/event/equipe/2");
        click(sheet->findChild<QPushButton*>(chosen));
        // The sheet closes in the refused row as well, unlike the invitation sheet; the failure is
        // then told by the snack bar.
        QTRY_VERIFY(!f.nav()->currentOverlay());
        if (patches)
            QTRY_COMPARE(f.backend().count("/event/equipe/2", "PATCH"), 1);
        else
            testenv::runPosted(); // the sheet's answer is handled
        QCOMPARE(f.issuedCount("/event/equipe/2", "PATCH"), patches);
        // The body holds the role alone, so the change cannot overwrite other fields of the
        // member.
        if (patches)
            QCOMPARE(f.backend().requestsTo("/event/equipe/2", "PATCH")[0].jsonObject(),
                     (QJsonObject{{"role", chosen.mid(5)}}));
        // A success shows no message to wait for; the new label painted in the row is the sign
        // that it went through.
        if (fails)
            QTRY_VERIFY(snack().startsWith("Échec : "));
        else if (patches)
            QTRY_COMPARE(screen->list()->paintedRow(0).value("role").text, QStringLiteral("👑 Gérant"));
    }

    // `left` is the number of members on screen at the end. Of the two at the start, one remains
    // after a removal, and both after a cancel or a refusal.
    void removal_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("left");
        QTest::newRow("active removed") << "retirer" << false << false << 1;
        QTest::newRow("pending removed") << "retirer" << true << false << 1;
        QTest::newRow("cancelled") << "annuler" << false << false << 2;
        QTest::newRow("refused") << "retirer" << true << true << 2;
    }
    void removal() {
        QFETCH(QString, answer);
        QFETCH(bool, pending);
        QFETCH(bool, fails);
        QFETCH(int, left);
        TeamScreen* screen =
            openTeam({membre("2", "Awa", "ACTIVE", "caissier"), membre("1", "Inès", "PENDING", "serveur")});
        QVERIFY(screen);
        const QString id = pending ? "1" : "2";
        // A pending member has the remove button in the row itself, while an active one is removed
        // through the menu. Inès is at row 1 because pending members come after active ones.
        if (pending) {
            clickRow(screen->list(), 1, "retirer");
        } else {
            clickRow(screen->list(), 0, "menu");
            chooseFromMenu(screen, "remove");
        }
        SheetScaffold* dialog = overlay<SheetScaffold>(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->title()->text(),
                 QStringLiteral("Retirer ") +
                     isolated(pending ? QStringLiteral("Inès") : QStringLiteral("Awa")) +
                     QStringLiteral(" ?"));
        // Queued after the list was loaded and before the answer is clicked, so it hits the DELETE
        // of this member.
        if (fails)
            f.backend().failNext(500, "/event/equipe/" + id);
        click(dialog->findChild<QPushButton*>(answer));
        if (answer == "retirer")
            QTRY_COMPARE(f.backend().count("/event/equipe/" + id, "DELETE"), 1);
        if (fails)
            QTRY_VERIFY(snack().startsWith("Échec : "));
        // The refused row also ends at two: a member the backend did not delete must still be
        // listed.
        QTRY_COMPARE(screen->list()->count(), left);
    }

    // A lost connection ends in the same error state as an error status from the server.
    void offlineLoadShowsTheFailure() {
        f.stop();
        f.start({.manualRetries = true});
        f.backend().dropNext(kTeam, -1);
        TeamScreen* screen = openTeam({membre("2", "Awa", "ACTIVE", "caissier")});
        QVERIFY(screen);
        QCOMPARE(screen->state(), TeamScreen::State::Error);
    }

    // A team of thousands stays one list model; pictures in both themes, narrow.
    void thousandsAndGrabs() {
        QJsonArray team;
        // Of 3000 members the 1000 with i divisible by 3 are pending. 429 numbers are divisible by
        // 7, and 143 of those also by 3, so 286 are switched off and 2000 - 286 = 1714 active. A
        // pending member who is switched off stays with the pending ones.
        for (int i = 0; i < 3000; ++i)
            team.append(membre(QString::number(i),
                               i == 0   ? kHostile
                               : i == 1 ? kArabicName
                                        : "Membre " + QString::number(i),
                               i % 3 ? "ACTIVE" : "PENDING", i % 2 ? "serveur" : "caissier", i % 7 != 0));
        TeamScreen* screen = openTeam(team);
        QVERIFY(screen);
        QCOMPARE(screen->list()->count(), 3000);
        QCOMPARE(screen->headers(), (QStringList{"Membres actifs · 1714", "Désactivés · 286",
                                                 "En attente d'activation · 1000"}));
        // A label per member would mean thousands of them. The low limit proves that rows are
        // painted and that their number does not add widgets.
        QVERIFY(screen->findChildren<QLabel*>().size() < 60);
        f.nav()->resize(420, 800);
        // The pictures are saved to be looked at; nothing compares them. Light comes last, so the
        // end of the list and the invitation sheet below are taken in the light theme.
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), QStringLiteral("team_%1.png").arg(dark ? "dark" : "light"));
        }
        for (const QSize size : {QSize(860, 600), QSize(860, 900)}) {
            f.nav()->resize(size);
            for (const bool dark : {true, false}) {
                providers().read(themeModeProvider.notifier())->setDark(dark);
                testenv::saveGrab(f.nav(), QStringLiteral("team_%1x%2_%3.png")
                                               .arg(size.width())
                                               .arg(size.height())
                                               .arg(dark ? "dark" : "light"));
            }
        }
        // The end of the list is taken as well, where the pending members are, after more than
        // 1700 active ones.
        screen->list()->scrollToBottom();
        testenv::saveGrab(f.nav(), QStringLiteral("team_end.png"));
        click(screen->findChild<QToolButton*>("inviter"));
        QVERIFY(overlay<_InviteSheet>(f));
        testenv::saveGrab(f.nav(), QStringLiteral("team_invite.png"));
    }
};

QTEST_MAIN(TstTeamScreen)
#include "tst_team_screen.moc"
