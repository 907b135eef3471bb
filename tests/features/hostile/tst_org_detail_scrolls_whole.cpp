#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_organizations_screen.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"

#include <QJsonArray>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

// The administration's organisation detail on a small laptop's window, with
// a long organisation name and many members.
class TstOrgDetailScrollsWhole : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeAdmin> admin;

private slots:
    void init() {
        f.start({.manualRetries = true});
        f.accounts().meIsPlatformAdmin = true;
        admin = std::make_unique<FakeAdmin>(f.backend());
        admin_routes::install();
        // The application's look: the figures card's type and spacing come from it.
        AppTheme::apply(AppTheme::dark());
    }
    void cleanup() {
        f.stop();
        admin.reset();
    }

    // Schedule: an organisation named with 300 letters without a space (or
    // Arabic words before them), its city as long, with 300 members; the
    // administrator opens its detail on an 860 x 560 window and scrolls down
    // through the members.
    //
    // Found: the figures card, "Activité de ce compte" and the heading
    // "Membres" stay fixed above the members' list, whatever the name; with
    // the long name the figures card alone keeps 210 px of the 560 and the
    // 300 members scroll through a strip of 190 px, about one card high
    // (with a short name: 76 px and 324 px).
    //
    // Expected: the detail scrolls as one list, its figures card, button and
    // heading first: scrolled to its members, they have the window's height.
    void theFiguresScrollAwayWithTheMembers_data() {
        QTest::addColumn<QString>("name");
        const QString letters(300, u'm');
        QTest::newRow("300 lettres") << letters;
        QTest::newRow("arabe et 300 lettres") << u"\u0645\u0624\u0633\u0633\u0629 "_s + letters;
        QTest::newRow("court") << u"Salle Akwaba"_s;
    }
    void theFiguresScrollAwayWithTheMembers() {
        QFETCH(QString, name);
        QJsonArray memberships;
        for (int i = 0; i < 300; ++i)
            memberships.append(QJsonObject{{"role", "STAFF"},
                                           {"user", QJsonObject{{"id", u"u%1"_s.arg(i)},
                                                                {"firstName", u"Membre %1"_s.arg(i)},
                                                                {"lastName", "Koné"},
                                                                {"email", u"u%1@tavik.ci"_s.arg(i)}}}});
        admin->state().details.insert(u"o1"_s, QJsonObject{{"id", "o1"},
                                                           {"name", name},
                                                           {"city", name},
                                                           {"bookingsCount", 148},
                                                           {"memberships", memberships}});
        f.nav()->window()->resize(860, 560);
        f.nav()->push(new QWidget);
        routes::open(route::adminOrgDetail, {{u"id"_s, u"o1"_s}, {u"name"_s, name}});
        f.nav()->show();
        auto* detail = qobject_cast<AdminOrgDetailScreen*>(f.nav()->currentPage());
        QVERIFY(detail);
        QVERIFY(testenv::waitFor([detail] {
            return detail->states()->state() == AsyncStateView::State::Content &&
                   detail->members()->count() == 300;
        }));
        QWidget* figures = detail->findChild<QWidget*>(u"chiffres"_s);
        QVERIFY(figures);
        // The window lays itself out before anyone scrolls it.
        QCoreApplication::processEvents();
        // What scrolls the members: the page holding them, else their own list.
        QAbstractScrollArea* scrolling = detail->members();
        for (QWidget* up = scrolling->parentWidget(); up && up != detail; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                scrolling = area;
        QScrollBar* bar = scrolling->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        testenv::saveGrab(detail->window(),
                          u"org-detail-scrolled-%1.png"_s.arg(
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        const QRect shown(figures->mapTo(detail, QPoint()), figures->size());
        QVERIFY2(!shown.intersects(detail->rect()) || !figures->isVisible(),
                 qPrintable(u"scrolled to member 150, the figures card still takes %1 px of %2, the members' "
                            "list %3 px"_s.arg(shown.intersected(detail->rect()).height())
                                .arg(detail->height())
                                .arg(detail->members()->visibleRegion().boundingRect().height())));
    }
};

QTEST_MAIN(TstOrgDetailScrollsWhole)
#include "tst_org_detail_scrolls_whole.moc"
