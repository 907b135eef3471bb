/*
 * Opens the privacy policy and the terms of use in turn through one data-driven case, with no
 * account signed in. Each data row names the page to build and the headings expected on it; the
 * case then compares what the page's labels show with the section texts the program holds. It ends
 * by pressing the back arrow, so opening, content and leaving are checked on the same page.
 */
#include "features/legal/legal_texts.h"
#include "features/legal/screens/legal_screens.h"
#include "support/app_fixture.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/app_bar.h"

#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// A rich text label gives back its markup from text(), so it is laid out in a QTextDocument and
// read as plain text. Headings and bodies can then be compared with unformatted strings, whichever
// format the page chose for the label.
QStringList labelsNamed(QWidget* page, const QString& name) {
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>(name)) {
        if (label->textFormat() == Qt::RichText) {
            QTextDocument doc;
            doc.setHtml(label->text());
            texts << doc.toPlainText();
        } else {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace

class TstLegal : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    // Started signed out: both pages have to open without an account.
    void init() { f.start({.signedIn = false, .window = {800, 600}}); }
    void cleanup() { f.stop(); }

    void pages_data() {
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("privacy") << true << "Politique de confidentialité"
                                 << QStringList{"1. Responsable du traitement",
                                                "2. Données que nous collectons",
                                                "3. Finalités",
                                                "4. Partage des données",
                                                "5. Notifications push",
                                                "6. Conservation",
                                                "7. Vos droits",
                                                "8. Suppression de votre compte",
                                                "9. Sécurité",
                                                "10. Contact"};
        QTest::newRow("terms") << false << "Conditions d'utilisation"
                               << QStringList{"1. Objet",
                                              "2. Compte",
                                              "3. Utilisation acceptable",
                                              "4. Disponibilité",
                                              "5. Propriété intellectuelle",
                                              "6. Responsabilité",
                                              "7. Résiliation",
                                              "8. Modifications",
                                              "9. Droit applicable",
                                              "10. Contact"};
    }
    // Pushed over another page, each shows its title, the date line and its
    // ten numbered sections, and the back arrow closes it.
    void pages() {
        QFETCH(bool, privacy);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        // The cast gives both branches of the conditional one type; two unrelated screen pointers
        // have no common type of their own.
        QWidget* page = f.open(privacy ? static_cast<QWidget*>(new PrivacyPolicyScreen) : new TermsScreen);
        QVERIFY(f.show());

        QCOMPARE(page->findChild<AppBar*>()->title(), title);
        QCOMPARE(labelsNamed(page, "legalSectionTitle"), sections);
        const QStringList bodies = labelsNamed(page, "legalSectionBody");
        // Checked before the loop, which indexes bodies from 0 to 9 and would run past the end of
        // a shorter list.
        QCOMPARE(bodies.size(), 10);
        const auto& texts = privacy ? legal::privacySections() : legal::termsSections();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(bodies[i], texts[i].body);
        // The date line is sought among all the labels by its exact text, since the check relies
        // on no object name for it.
        bool dated = false;
        for (QLabel* label : page->findChildren<QLabel*>())
            dated = dated || label->text() == QStringLiteral("Dernière mise à jour : juillet 2026");
        QVERIFY(dated);
        // The contact address appears where the texts name it.
        QVERIFY(bodies.last().contains(legal::publisher().email));

        QToolButton* back = page->findChild<AppBar*>()->leadingButton();
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        // Only the page underneath is left once the arrow has popped this one.
        QCOMPARE(f.nav()->depth(), 1);
    }
};

QTEST_MAIN(TstLegal)
#include "tst_legal.moc"
