#include "features/employees/screens/team_screen.h"
#include "features/evenement/event_fixture.h"
#include "features/evenement/screens/inviter_membre_sheet.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/prestataires_tab.h"
#include "support/posted_events.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// A name pasted into a sheet that adds a person that holds nothing one can
// see (a zero-width space, a direction mark, a byte order mark) is as blank
// as spaces: the sheet adds nothing, and invites no one, until a name shows.
class TstUnseenRequiredNames : public QObject {
    Q_OBJECT

    EventFixture f;
    int added = 0;

    // The sheet `name`, its name field and its button.
    struct Sheet {
        SheetScaffold* sheet = nullptr;
        QString field;
        QString submit;
    };
    Sheet open(const QString& name) {
        if (name == u"prestataire"_s)
            return {f.open(new _AddPrestataireSheet(u"r1"_s, [this](const Prestataire&) { ++added; })),
                    u"nom"_s, u"ajouterPrestataire"_s};
        if (name == u"personnel"_s)
            return {f.open(new _AddPersonnelSheet(u"r1"_s, [this](const PersonnelMembre&) { ++added; })),
                    u"nom"_s, u"ajouterMembre"_s};
        if (name == u"invitation à l'événement"_s)
            return {f.open(new _InviterMembreSheet(std::nullopt, std::nullopt)), u"nomComplet"_s,
                    u"generer"_s};
        return {f.open(new _InviteSheet([](const Invitation&) {})), u"nomInvite"_s, u"genererCode"_s};
    }

private slots:
    void init() {
        f.start();
        added = 0;
    }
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
        for (const char* sheet :
             {"prestataire", "personnel", "invitation à l'événement", "invitation à l'équipe"})
            for (const auto& [row, text] : pasted)
                QTest::addRow("%s, %s", sheet, row) << QString::fromUtf8(sheet) << text;
    }
    void pastedNothingAddsNothing() {
        QFETCH(QString, sheet);
        QFETCH(QString, pasted);
        const Sheet shown = open(sheet);
        auto* nom = shown.sheet->findChild<QLineEdit*>(shown.field);
        QVERIFY(nom);
        nom->setText(u"Awa"_s);
        nom->setText(pasted);
        EventFixture::click(shown.sheet, shown.submit);
        testenv::runPosted();
        QCOMPARE(added, 0);
        QCOMPARE(f.issuedCount("/event/equipe/invitations", "POST"), 0);
    }
};

QTEST_MAIN(TstUnseenRequiredNames)
#include "tst_unseen_required_names.moc"
