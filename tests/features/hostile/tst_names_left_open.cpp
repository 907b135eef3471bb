#include "core/format/bidi_text.h"
#include "core/session/session_policy.h"
#include "features/admin/admin_actions.h"
#include "features/auth/account_switch.h"
#include "features/dashboard/screens/dashboard_body.h"
#include "features/dashboard/screens/dashboard_cards.h"
#include "features/dashboard/screens/dashboard_screen.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "support/test_wait.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

// Texts built around an outside name that the walk over the share texts and
// documents does not cover: a confirmation, a greeting, a dashboard row, the
// name of the account whose work waits. Each holds the name as it came, so a
// direction control the name leaves open runs over the French words after it.

namespace {

// How many embeddings, overrides and isolates opened in `line` before `at`
// are still open there, read as the Unicode bidi algorithm reads them.
int openAt(const QString& line, qsizetype at) {
    QList<bool> open; // true: an isolate
    for (qsizetype i = 0; i < at; ++i) {
        const char16_t u = line.at(i).unicode();
        if (u >= 0x202A && u <= 0x202E && u != 0x202C) {
            open << false;
        } else if (u >= 0x2066 && u <= 0x2068) {
            open << true;
        } else if (u == 0x202C) {
            if (!open.isEmpty() && !open.last())
                open.removeLast();
        } else if (u == 0x2069 && open.contains(true)) {
            while (!open.last())
                open.removeLast();
            open.removeLast();
        }
    }
    return int(open.size());
}

// The text of the confirmation shown now (its labels joined), and the
// dialog dismissed.
QString confirmationText(testenv::AppFixture& f) {
    auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
    if (!dialog)
        return {};
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    dialog->close();
    (void)testenv::waitFor([&] { return !testenv::shownOverlay<SheetScaffold>(f.nav()); });
    return texts.join(u'\n');
}

struct Builder {
    std::function<QString(testenv::AppFixture& f, const QString& name)> text;
    QString after; // the French words that follow the name on its line
};

const QList<std::pair<const char*, Builder>>& builders() {
    static const QList<std::pair<const char*, Builder>> all{
        {"supplier removal",
         {[](testenv::AppFixture& f, const QString& n) {
              Prestataire p;
              p.id = u"8"_s;
              p.nom = n;
              _PrestataireDetailSheet sheet(p, {{"id", "r1"}, {"nomEvenement", "Gala"}}, false, {});
              sheet._confirmSupprimer();
              return confirmationText(f);
          },
          u" sera supprimé définitivement."_s}},
        {"staff removal",
         {[](testenv::AppFixture& f, const QString& n) {
              PersonnelMembre m;
              m.id = u"42"_s;
              m.prenom = n;
              m.nom = u"Koné"_s;
              _PersonnelDetailSheet sheet(m, {});
              sheet._confirmSupprimer();
              return confirmationText(f);
          },
          u" sera retiré de la liste du personnel."_s}},
        {"view as",
         {[](testenv::AppFixture& f, const QString& n) {
              admin_actions::impersonateUser(nullptr, u"u1"_s, n);
              return confirmationText(f);
          },
          u" pendant 1 h"_s}},
        {"account whose work waits",
         {[](testenv::AppFixture&, const QString& n) {
              session::beginSession(u"awa@tavik.ci"_s, u"7"_s, n);
              return account_switch::heldAccountName();
          },
          u" (awa@tavik.ci)"_s}},
        {"orders waiting, table",
         {[](testenv::AppFixture&, const QString& n) {
              return ATraiterCard::_apercuCommande(
                  {{"table", QJsonObject{{"numero", n}}}, {"clientNom", "Awa"}});
          },
          u" · Awa"_s}},
        {"welcome greeting",
         {[](testenv::AppFixture&, const QString& n) {
              DashboardEmptyView view;
              view.setFirstName(n);
              return view.greeting();
          },
          u" !"_s}},
        {"dashboard greeting",
         {[](testenv::AppFixture&, const QString& n) {
              DashboardHeader header;
              header.setFirstName(n);
              return header.greeting();
          },
          u" 👋"_s}},
    };
    return all;
}

} // namespace

class TstNamesLeftOpen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start();
        // The confirmations open on the window, above a page.
        f.open(new QWidget);
        f.show();
    }
    void cleanup() { f.stop(); }

    // What follows the name on its line is under nothing the name opened,
    // and the name stands in its own isolate.
    void wordsAfterTheNameKeepTheirDirection_data() {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("name");
        const QList<std::pair<const char*, QString>> names{
            {"override left open", u"Jus \u202Egingembre"_s},
            {"embedding left open", u"Jus \u202Bgingembre"_s},
            {"isolate left open", u"عصير \u2067زنجبيل"_s},
        };
        for (const auto& builder : builders())
            for (const auto& [label, name] : names)
                QTest::addRow("%s, %s", builder.first, label) << QString::fromLatin1(builder.first) << name;
    }
    void wordsAfterTheNameKeepTheirDirection() {
        QFETCH(QString, builder);
        QFETCH(QString, name);
        const auto it = std::find_if(builders().cbegin(), builders().cend(),
                                     [&](const auto& b) { return QString::fromLatin1(b.first) == builder; });
        QVERIFY(it != builders().cend());
        const QString text = it->second.text(f, name);
        QString line;
        for (const QString& l : text.split(u'\n'))
            if (l.contains(it->second.after))
                line = l;
        QVERIFY2(!line.isEmpty(), qPrintable(u"« "_s + it->second.after + u" » missing from: "_s + text));
        const qsizetype at = line.lastIndexOf(it->second.after);
        QVERIFY2(openAt(line, at) == 0, qPrintable(u"left open past the name: "_s + line));
        QVERIFY2(line.contains(isolated(name)), qPrintable(u"name not isolated in: "_s + line));
    }
};

QTEST_MAIN(TstNamesLeftOpen)
#include "tst_names_left_open.moc"
