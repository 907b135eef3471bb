#include "core/api/api_config.h"
#include "features/employees/screens/team_screen.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"
#include "ui/widgets/snack_bar.h"

#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kTeam = u"/event/equipe"_s;

QString roleOnBackend(FakeBackend& backend, const QString& id) {
    return backend.item(kTeam, id).value("role").toString();
}

} // namespace

// A member's role changed from the team screen while its answer is lost, then
// set back by the user.
class TstTrial75wRoleSetBack : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    TeamScreen* openTeam() {
        f.backend().setCollection(kTeam, QJsonArray{QJsonObject{{"id", "2"},
                                                                {"nom", "Awa"},
                                                                {"code", "TAV-2"},
                                                                {"statut", "ACTIVE"},
                                                                {"role", "caissier"},
                                                                {"actif", true}}});
        auto* screen = f.open(new TeamScreen);
        if (!f.show())
            return nullptr;
        return testenv::waitFor([&] { return screen->state() != TeamScreen::State::Loading; }) ? screen
                                                                                               : nullptr;
    }
    // Opens the member's role sheet from its menu and taps `role`; what the
    // screen then says. The sheet is saved as `grab` first (TAVIK_GRAB_DIR).
    QString chooseRole(TeamScreen* screen, const char* role, const QString& grab = {}) {
        if (SnackBar* shown = SnackBar::current())
            delete shown;
        const RowCanvas::Recording drawn = screen->list()->paintedRow(0);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, drawn["menu"].rect.center());
        if (!testenv::waitFor([screen] { return screen->openMenu(); }))
            return u"(no menu)"_s;
        auto* action = screen->openMenu()->findChild<QAction*>(u"role"_s);
        action->trigger();
        screen->openMenu()->close();
        SheetScaffold* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        if (!sheet)
            return u"(no sheet)"_s;
        if (!grab.isEmpty())
            testenv::grabAtSizes(sheet->window(), grab,
                                 {QSize(860, 560), QSize(1024, 600), QSize(1366, 768)});
        QTest::mouseClick(sheet->findChild<QPushButton*>(QLatin1String(role)), Qt::LeftButton);
        testenv::waitFor([this] { return !f.nav()->currentOverlay(); });
        (void)QTest::qWaitFor([] { return !testenv::shownSnack().isEmpty(); }, 1000);
        return testenv::shownSnack();
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // Awa is "caissier". The manager makes her "gerant": the backend stores
    // it, the answer is lost (or a 500 comes after writing), and the screen
    // says "Enregistrement incertain". The manager decides to keep her
    // "caissier" and picks it in the role sheet.
    //
    // Found: the sheet still takes her for "caissier" (the list was not read
    // again), so the choice sends nothing and says nothing; the backend keeps
    // "gerant", and the list goes on showing "caissier".
    //
    // The list read again after the uncertain write shows "gerant"; while that
    // read has not answered, the member's role is unknown and the pick is sent.
    void aRoleSetBackAfterAnUncertainChangeIsSent_data() {
        QTest::addColumn<bool>("cut");      // else: a 500 after writing
        QTest::addColumn<bool>("readHeld"); // the list's read after the write gets no answer
        QTest::newRow("réponse coupée") << true << false;
        QTest::newRow("500 après avoir écrit") << false << false;
        QTest::newRow("réponse coupée, relecture sans réponse") << true << true;
        QTest::newRow("500 après avoir écrit, relecture sans réponse") << false << true;
    }
    void aRoleSetBackAfterAnUncertainChangeIsSent() {
        QFETCH(bool, cut);
        QFETCH(bool, readHeld);
        TeamScreen* screen = openTeam();
        QVERIFY(screen);
        if (cut)
            f.backend().loseAnswerNext(u"/event/equipe/2"_s);
        else
            write_faults::answerNext(f.backend(), 500, true, u"/event/equipe/2"_s, "PATCH");
        if (readHeld)
            f.backend().holdNext(kTeam, "GET");
        QCOMPARE(chooseRole(screen, "role_gerant"), QString::fromUtf8(write_faults::kUncertain));
        QCOMPARE(roleOnBackend(f.backend(), u"2"_s), u"gerant"_s);
        if (readHeld)
            QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        else
            QVERIFY2(testenv::waitFor([screen] {
                         return screen->list()->paintedRow(0).value("role").text ==
                                employee_role::display(EmployeeRole::gerant);
                     }),
                     "the list read again shows the backend's role");

        const QString said = chooseRole(screen, "role_caissier",
                                        cut ? (readHeld ? u"role-inconnu"_s : u"role-relu"_s) : QString());
        // Sent and carried out: waited for, as a busy machine may take its time.
        QVERIFY2(testenv::waitFor([this] { return roleOnBackend(f.backend(), u"2"_s) == u"caissier"_s; }),
                 qPrintable(u"set back to caissier: %1 PATCH sent, the backend holds %2, the screen said "
                            "\"%3\" and shows %4"_s.arg(f.backend().count(u"/event/equipe/2"_s, "PATCH"))
                                .arg(roleOnBackend(f.backend(), u"2"_s), said,
                                     screen->list()->paintedRow(0).value("role").text)));
    }

    // The backend out of reach: the change is never sent, so nothing changed
    // and the team stays on show, with the failure said; not replaced by a
    // read that cannot load.
    void aRoleChangeNeverSentLeavesTheTeamShown() {
        TeamScreen* screen = openTeam();
        QVERIFY(screen);
        const QUrl backend = ApiConfig::baseUrl();
        ApiConfig::setBaseUrl(QUrl(u"http://127.0.0.1:1/api/v1"_s)); // nothing listens there
        const QString said = chooseRole(screen, "role_gerant");
        QVERIFY2(!said.isEmpty(), "the failure is said");
        // A read started with the failure would fail at once against that port.
        QVERIFY(!QTest::qWaitFor([screen] { return screen->state() == TeamScreen::State::Error; }, 500));
        ApiConfig::setBaseUrl(backend);
        QCOMPARE(screen->state(), TeamScreen::State::List);
        QCOMPARE(screen->list()->paintedRow(0).value("role").text,
                 employee_role::display(EmployeeRole::caissier));
        QCOMPARE(roleOnBackend(f.backend(), u"2"_s), u"caissier"_s);
    }
};

QTEST_MAIN(TstTrial75wRoleSetBack)
#include "tst_trial75w_role_set_back.moc"
