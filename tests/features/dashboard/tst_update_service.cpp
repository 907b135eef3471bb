/*
 * Runs the update check against a fake backend and looks at what the user would see. Each test
 * fills the fake's version answer, opens a page, starts the check on it, then examines the
 * resulting dialog, the addresses handed to the URL launcher or the number of requests. The check
 * is a coroutine, so its effects are polled for with the QTRY macros. It asks only once per run,
 * so each test depends on the fixture being restarted around it.
 */
#include "features/dashboard/update_service.h"
#include "platform/url_launcher.h"
#include "support/app_fixture.h"
#include "support/fake_dashboard.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <optional>

class TstUpdateService : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Built on the fixture's backend, hence created after start() and released before stop().
    std::unique_ptr<FakeDashboard> dash;
    // Kept so that a test expecting no dialog can still tell when the check has ended.
    std::optional<QCoro::Task<>> checking; // the last check() run

    // Null when the current overlay is not a SheetScaffold, so it serves both as a presence test
    // and as the root for findChild.
    SheetScaffold* dialog() { return qobject_cast<SheetScaffold*>(f.nav()->currentOverlay()); }
    // The main screen stand-in, shown, and the check run on it.
    QWidget* check() {
        auto* page = new QWidget;
        f.open(page);
        f.show();
        // A QCoro task starts running at once, up to its first suspension, so the page must
        // already be open and shown here.
        checking.emplace(UpdateService::checkAndPrompt(page));
        return page;
    }

private slots:
    void init() {
        f.start();
        dash = std::make_unique<FakeDashboard>(f.backend());
    }
    void cleanup() {
        checking.reset();
        dash.reset();
        f.stop();
    }

    void optionalUpdate() {
        // Only latestCode is above the running app's own code; minCode 1 is not, which makes the
        // update optional.
        dash->version = {{"latestCode", 99999},
                         {"minCode", 1},
                         {"latestName", "2.0.0"},
                         {"notes", "Caisse plus rapide"},
                         {"windowsUrl", "https://tavik.ci/event.exe"}};
        check();
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->findChild<QLabel*>("updateTitle")->text(), "Mise à jour disponible");
        QCOMPARE(dialog()->findChild<QLabel*>("updateVersion")->text(), "Version 2.0.0");
        QCOMPARE(dialog()->findChild<QLabel*>("updateNotes")->text(), "Caisse plus rapide");
        QVERIFY(!dialog()->findChild<QLabel*>("updateRequired"));
        QTest::mouseClick(dialog()->findChild<QPushButton*>("mettreAJour"), Qt::LeftButton);
        QCOMPARE(f.env.urls->opened, QList<QUrl>{QUrl("https://tavik.ci/event.exe")});
        QVERIFY(dialog()); // it stays
        QTest::mouseClick(dialog()->findChild<QPushButton*>("plusTard"), Qt::LeftButton);
        QTRY_VERIFY(!dialog());
    }

    // Below the minimum the dialog cannot be dismissed and offers no "Plus tard".
    void forcedUpdate() {
        // Here minCode is above the app's code too, which forces the update. Name and notes are
        // left out: the notes fall back to a default sentence and the version label is absent.
        dash->version = {
            {"latestCode", 99999}, {"minCode", 99998}, {"windowsUrl", "https://tavik.ci/event.exe"}};
        check();
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->findChild<QLabel*>("updateNotes")->text(),
                 "Une nouvelle version de Tavik Event est disponible.");
        QCOMPARE(dialog()->findChild<QLabel*>("updateRequired")->text(),
                 "Cette mise à jour est nécessaire pour continuer.");
        QVERIFY(!dialog()->findChild<QPushButton*>("plusTard"));
        QVERIFY(!dialog()->findChild<QLabel*>("updateVersion"));
        QTest::keyClick(f.nav(), Qt::Key_Escape);
        testenv::runPosted(); // the key is handled
        // Meaningful only once posted events have run: before that, a dialog about to close would
        // still be found.
        QVERIFY(dialog());
    }

    // An address that is not http(s) is never opened.
    void onlyWebAddressesOpen_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("program") << "C:\\Windows\\system32\\calc.exe";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("ms-settings") << "ms-settings:windowsupdate";
    }
    void onlyWebAddressesOpen() {
        QFETCH(QString, url);
        // The dialog still appears for these addresses; the refusal comes at the click.
        dash->version = {{"latestCode", 99999}, {"windowsUrl", url}};
        check();
        QTRY_VERIFY(dialog());
        QTest::mouseClick(dialog()->findChild<QPushButton*>("mettreAJour"), Qt::LeftButton);
        QVERIFY(f.env.urls->opened.isEmpty());
    }

    void upToDateOrFailedSaysNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("up to date") << "current";
        QTest::newRow("500") << "500";
        QTest::newRow("no address") << "noUrl";
    }
    void upToDateOrFailedSaysNothing() {
        QFETCH(QString, fault);
        // In the "500" row both values are good, so the failed answer alone has to account for the
        // silence.
        dash->version = {{"latestCode", fault == "current" ? 1 : 99999},
                         {"windowsUrl", fault == "noUrl" ? "" : "https://tavik.ci/event.exe"}};
        if (fault == "500")
            f.backend().failNext(500, "/app-version");
        check();
        QTRY_COMPARE(f.backend().count("/app-version"), 1);
        // Without this wait the missing dialog would prove nothing, since it might merely not have
        // opened yet.
        QTRY_VERIFY(checking->isReady()); // the check is over
        QVERIFY(!dialog());
    }

    // Once per run: a second main screen asks nothing.
    void oncePerRun() {
        dash->version = {{"latestCode", 1}, {"windowsUrl", "https://tavik.ci/event.exe"}};
        check();
        QTRY_COMPARE(f.backend().count("/app-version"), 1);
        // Called directly, because check() would replace the first task held in `checking`.
        QCoro::Task<> again = UpdateService::checkAndPrompt(f.nav()->currentPage());
        // The count is compared after the second check ends; earlier, a late second request would
        // go unnoticed.
        QTRY_VERIFY(again.isReady());
        QCOMPARE(f.backend().count("/app-version"), 1);
    }

    void looks() {
        dash->version = {{"latestCode", 99999},
                         {"minCode", 1},
                         {"latestName", "2.0.0"},
                         {"notes", "<b>Caisse</b> plus rapide, reçus WhatsApp et nouveau tableau de bord."},
                         {"windowsUrl", "https://tavik.ci/event.exe"}};
        check();
        QTRY_VERIFY(dialog());
        // Resizes one open dialog through four grabs, from dash_update_dark_1000.png to
        // dash_update_light_420.png. Nothing is compared: the images are for viewing.
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            for (int width : {1000, 420}) {
                f.nav()->resize(width, 760);
                testenv::saveGrab(f.nav(),
                                  QString("dash_update_%1_%2.png").arg(dark ? "dark" : "light").arg(width));
            }
        }
    }
};

QTEST_MAIN(TstUpdateService)
#include "tst_update_service.moc"
