#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_organizations_screen.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/foreign_names.h"
#include "support/screen_probe.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// A member's first and last names, as the administration's organisation
// detail shows them side by side.
class TstMemberNamesApart : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeAdmin> admin;

    // The detail of an organisation whose one member is `first` `last`.
    AdminOrgDetailScreen* openDetail(const QString& first, const QString& last) {
        const QJsonObject user{
            {"id", "u1"}, {"firstName", first}, {"lastName", last}, {"email", "u1@tavik.ci"}};
        admin->state().users = QJsonArray{user};
        admin->state().details.insert(
            u"o1"_s,
            QJsonObject{{"id", "o1"},
                        {"name", "Salle Akwaba"},
                        {"memberships", QJsonArray{QJsonObject{{"role", "STAFF"}, {"user", user}}}}});
        f.nav()->push(new QWidget);
        routes::open(route::adminOrgDetail, {{u"id"_s, u"o1"_s}, {u"name"_s, u"Salle Akwaba"_s}});
        f.nav()->show();
        auto* detail = qobject_cast<AdminOrgDetailScreen*>(f.nav()->currentPage());
        if (!detail || !testenv::waitFor([detail] {
                return detail->states()->state() == AsyncStateView::State::Content &&
                       detail->members()->count() == 1;
            }))
            return nullptr;
        return detail;
    }
    // What is wrong with `line`, where the last name `last` must start with
    // nothing of the first name `first` still open: no more marks open there
    // than where the first name starts (each name runs its own way).
    static QString leak(const QString& line, const QString& first, const QString& last) {
        const qsizetype from = line.indexOf(first);
        const qsizetype at = line.lastIndexOf(last);
        if (from < 0 || at < from)
            return u"the names are not in \"%1\""_s.arg(line);
        const int open = foreign_names::openAt(line, at) - foreign_names::openAt(line, from);
        return open > 0
                   ? u"%1 mark(s) of the first name still open at the last name in \"%2\""_s.arg(open).arg(
                         line)
                   : QString();
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        f.accounts().meIsPlatformAdmin = true;
        admin = std::make_unique<FakeAdmin>(f.backend());
        admin_routes::install();
    }
    void cleanup() {
        f.stop();
        admin.reset();
    }

    // Schedule: a user signed up with a first name pasted from a chat, which
    // carries a direction mark it leaves open ("\u202EAwa": a right-to-left
    // override, or an isolate or embedding); the administrator opens her
    // organisation's detail, then taps "Voir comme" on her card.
    //
    // Found: the card draws "<first> <last>" as one text, so the first name's
    // open mark runs on into the last name: under an override "Koné" shows
    // as "énoK"; under an isolate or embedding the last name joins the first
    // name's right-to-left run and stands on its left. The "Voir comme"
    // confirmation isolates the name as a whole, so the same happens there.
    //
    // Expected: each name keeps its marks to itself, as the team's and the
    // event staff's names do: the last name reads as typed.
    void aFirstNamesMarksStayInIt_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("override left open") << u"\u202EAwa"_s << u"Koné"_s;
        QTest::newRow("isolate left open") << u"\u2067\u0639\u0627\u0626\u0634\u0629"_s << u"Diallo"_s;
        QTest::newRow("embedding left open") << u"\u202BAwa"_s << u"Koné"_s;
        QTest::newRow("nothing open") << u"Awa"_s << u"Koné"_s;
    }
    void aFirstNamesMarksStayInIt() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        AdminOrgDetailScreen* detail = openDetail(first, last);
        QVERIFY(detail);
        const RowCanvas::Recording drawn = detail->members()->paintedRow(0);
        const QString card = leak(drawn.value(u"nom"_s).text, first, last);

        QTest::mouseClick(detail->members()->viewport(), Qt::LeftButton, {},
                          drawn.value(u"voirComme"_s).rect.center());
        SheetScaffold* confirmation = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(confirmation);
        QString asked;
        for (QLabel* label : confirmation->findChildren<QLabel*>())
            if (label->text().startsWith(u"Vous basculez"_s))
                asked = label->text();
        QVERIFY(!asked.isEmpty());
        const QString confirm = leak(asked, first, last);
        QTest::mouseClick(confirmation->findChild<QPushButton*>(u"annuler"_s), Qt::LeftButton);

        QVERIFY2(card.isEmpty() && confirm.isEmpty(),
                 qPrintable(u"card: %1 | \"Voir comme\": %2"_s.arg(card, confirm)));
    }
};

QTEST_MAIN(TstMemberNamesApart)
#include "tst_member_names_apart.moc"
