#include "features/employees/screens/team_screen.h"
#include "support/app_fixture.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The role sheet of a member whose name is long, on the window sizes the team
// screen is used at.
class TstRoleSheetLongName : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // The team holding one member named `name`, its role sheet opened from the
    // member's menu.
    SheetScaffold* openRoleSheet(const QString& name) {
        f.backend().setCollection(u"/event/equipe"_s, QJsonArray{QJsonObject{{"id", "2"},
                                                                             {"nom", name},
                                                                             {"code", "TAV-2"},
                                                                             {"statut", "ACTIVE"},
                                                                             {"role", "caissier"},
                                                                             {"actif", true}}});
        auto* screen = f.open(new TeamScreen);
        if (!f.show() || !testenv::waitFor([screen] { return screen->state() == TeamScreen::State::List; }))
            return nullptr;
        const RowCanvas::Recording drawn = screen->list()->paintedRow(0);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, drawn["menu"].rect.center());
        if (!testenv::waitFor([screen] { return screen->openMenu(); }))
            return nullptr;
        screen->openMenu()->findChild<QAction*>(u"role"_s)->trigger();
        screen->openMenu()->close();
        return testenv::overlayOf<SheetScaffold>(f.nav());
    }

private slots:
    void init() {
        f.start();
        // The application's look: the title's type and the rows' spacing come from it.
        AppTheme::apply(AppTheme::dark());
    }
    void cleanup() { f.stop(); }

    // Schedule: a member whose name is 300 letters without a space (or
    // Arabic words and a run of letters) is listed; the manager opens
    // "Modifier le rôle" from the member's menu on a small laptop's window.
    //
    // Found: the sheet's title "Modifier le rôle de <name>" wraps the whole
    // name over eleven lines and is neither cut nor scrolled: the sheet
    // lays the eight role rows over one another (each 40 px high, 30 px
    // apart at 860 x 560), the title itself is cut at the top and bottom,
    // and the last row ("Gérant") runs past the window's bottom edge (860 x
    // 560: half of it shows; 1366 x 768: its last pixels). A short name
    // leaves every row whole.
    //
    // Expected: every role row keeps its height and can be reached (the
    // title bounded, or the sheet scrolling), and the title is not cut.
    void everyRoleStaysWholeWhateverTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const QString letters(300, u'm');
        const QString mixed = u"\u0639\u0627\u0626\u0634\u0629 \u0643\u0648\u0646\u064A "_s + letters;
        for (const QSize size : {QSize(860, 560), QSize(1024, 600), QSize(1366, 768)}) {
            const QByteArray at = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            QTest::newRow("court " + at) << u"Awa Koné"_s << size;
            QTest::newRow("300 lettres " + at) << letters << size;
            QTest::newRow("arabe et 300 lettres " + at) << mixed << size;
        }
    }
    void everyRoleStaysWholeWhateverTheName() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        f.nav()->window()->resize(size);
        SheetScaffold* sheet = openRoleSheet(name);
        QVERIFY(sheet);
        sheet->window()->resize(size);
        QCoreApplication::processEvents();
        testenv::saveGrab(
            sheet->window(),
            u"role-sheet-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        // Each row keeps its height and ends above the next one.
        QStringList squeezedRows;
        QPushButton* above = nullptr;
        for (QPushButton* row : sheet->findChildren<QPushButton*>()) {
            if (!row->objectName().startsWith(u"role_"_s))
                continue;
            if (row->height() < row->minimumHeight())
                squeezedRows << u"%1 (%2 px of %3)"_s.arg(row->objectName())
                                    .arg(row->height())
                                    .arg(row->minimumHeight());
            if (above && above->geometry().bottom() >= row->geometry().top())
                squeezedRows << u"%1 under %2"_s.arg(row->objectName(), above->objectName());
            above = row;
        }
        QVERIFY2(squeezedRows.isEmpty(), qPrintable(u"rows squeezed: "_s + squeezedRows.join(u", "_s)));
        const QStringList unreachable = testenv::unreachableButtons(sheet);
        QVERIFY2(unreachable.isEmpty(), qPrintable(u"out of reach: "_s + unreachable.join(u", "_s)));
        const QStringList cut = testenv::squeezedLabels(sheet);
        QVERIFY2(cut.isEmpty(), qPrintable(u"cut: "_s + cut.join(u", "_s).left(80)));
    }
};

QTEST_MAIN(TstRoleSheetLongName)
#include "tst_role_sheet_long_name.moc"
