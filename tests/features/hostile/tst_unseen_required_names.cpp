#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// A name pasted into an event's add sheet that holds nothing one can see (a
// zero-width space, a direction mark, a byte order mark) is as blank as
// spaces: the sheet adds nothing until a name shows.
class TstUnseenRequiredNames : public QObject {
    Q_OBJECT

    EventFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void pastedNothingAddsNothing_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("pasted");
        const QList<std::pair<const char*, QString>> pasted{
            {"zero-width space", u"\u200B"_s},
            {"direction override", u"\u202E"_s},
            {"isolate marks with a space", u"\u2066 \u2069"_s},
            {"byte order mark", u"\uFEFF"_s},
            // The control: spaces, refused already.
            {"spaces", u"   "_s},
        };
        for (const char* sheet : {"prestataire", "personnel"})
            for (const auto& [row, text] : pasted)
                QTest::addRow("%s, %s", sheet, row) << QString::fromLatin1(sheet) << text;
    }
    void pastedNothingAddsNothing() {
        QFETCH(QString, sheet);
        QFETCH(QString, pasted);
        int added = 0;
        SheetScaffold* open = nullptr;
        QString submit;
        if (sheet == u"prestataire"_s) {
            open = f.open(new _AddPrestataireSheet(u"r1"_s, [&added](const Prestataire&) { ++added; }));
            submit = u"ajouterPrestataire"_s;
        } else {
            open = f.open(new _AddPersonnelSheet(u"r1"_s, [&added](const PersonnelMembre&) { ++added; }));
            submit = u"ajouterMembre"_s;
        }
        auto* nom = open->findChild<QLineEdit*>(u"nom"_s);
        QVERIFY(nom);
        nom->setText(u"Awa"_s);
        QVERIFY(open->findChild<QPushButton*>(submit)->isEnabled());
        nom->setText(pasted);
        QVERIFY(!open->findChild<QPushButton*>(submit)->isEnabled());
        EventFixture::click(open, submit);
        QCOMPARE(added, 0);
    }
};

QTEST_MAIN(TstUnseenRequiredNames)
#include "tst_unseen_required_names.moc"
