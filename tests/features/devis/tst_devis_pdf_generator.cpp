/*
 * Builds quote PDFs with DevisPdfGenerator and reads the finished bytes back through PdfProbe, as
 * text, page count, document info and fonts. The tests take the quote from full(), change the
 * fields in question and look for what must or must not be printed. Text is compared after flat()
 * has removed the spacing, and amounts pass through money(), so expectations do not depend on the
 * gaps in the layout. Where reading order matters, for Arabic names and numbers with direction
 * controls, the checks look at the place of the words instead.
 */
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/devis/devis_pdf_generator.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/test_env.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Without any space: pdftotext lays the page out with runs of spaces and
// reads letter-spaced titles as separate letters.
QString flat(const QString& text) {
    // Without the Unicode option, \s covers only ASCII white space, so the no-break space and the
    // narrow no-break space, which French number formats put between thousands, are listed by
    // code.
    QString out = text;
    out.remove(QRegularExpression(u"[\\s\\x{00A0}\\x{202F}]"_s));
    return out;
}

// Flattened like the page text, so an amount can be joined to its caption in one search string.
QString money(double amount) {
    return flat(moneyFormatter("FCFA").format(amount));
}

// The lines add up to 2 × 150 000 + 1,5 × 20 000 = 330 000, and the 15 days of validity run from 1
// to 16 December 2026. Several tests expect these figures, so changing a value here changes their
// results.
Devis full() {
    Devis d;
    d.id = "1765000000000000";
    d.reference = "DEV-20261201-482";
    d.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    d.validiteJours = 15;
    d.clientNom = "Awa Koné";
    d.clientTel = "0707070707";
    d.clientEmail = "awa@ex.ci";
    d.espaceId = "esp-1";
    d.espaceNom = "Salle Akwaba";
    d.typeEvenement = "bapteme";
    d.nomEvenement = "Baptême Yao";
    d.dateDebut = QDateTime(QDate(2027, 1, 9), QTime(15, 30));
    d.dateFin = QDateTime(QDate(2027, 1, 9), QTime(23, 0));
    d.nbInvites = 120;
    d.lignes = {{"Location salle", 2, 150000}, {"Chaises", 1.5, 20000}};
    d.acomptePct = 12.4;
    d.conditions = kDevisConditionsDefaut;
    return d;
}

} // namespace

class TstDevisPdfGenerator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    // A client's and an event's name in any script is printed whole.
    void foreignNamesKept_data() { foreign_names::addRows(); }
    void foreignNamesKept() {
        QFETCH(QString, name);
        Devis d = full();
        d.clientNom = name;
        d.nomEvenement = name;
        const PdfProbe pdf(DevisPdfGenerator::devis(d, "Kouassi Immobilier").toPdf());
        // The same quote with its Latin names serves as the point of comparison. An empty answer
        // from fault() means nothing was found wrong.
        const PdfProbe latin(DevisPdfGenerator::devis(full(), "Kouassi Immobilier").toPdf());
        const QString fault = foreign_names::fault(pdf, latin, name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The quote as a viewer reads it: one A4 page, its title, every fact, the
    // amounts in the fr_CI format, the bundled fonts.
    void quoteReadsBack() {
        // Goes through the asynchronous entry point, while the other tests call devis() and turn
        // its document into bytes themselves.
        const QByteArray bytes =
            testenv::wait(DevisPdfGenerator::generateDevis(full(), "Kouassi Immobilier"));
        const PdfProbe pdf(bytes);
        if (const QString dir = testenv::grabDir(); !dir.isEmpty())
            pdf.render(1, 80).save(dir + "/devis-pdf.png");
        QCOMPARE(pdf.pages(), 1);
        QVERIFY2(pdf.info("Page size").contains("(A4)"), qPrintable(pdf.info("Page size")));
        QCOMPARE(pdf.info("Title"), "Devis — " + isolated("DEV-20261201-482"));
        const QString text = flat(pdf.text());
        // Expectations are written without spaces to match the flattened text. They are searched
        // for one by one, so their order on the page is not checked, except within a single string
        // such as the four column headings.
        for (const QString expected : {"TAVIKEVENT",
                                       "Gestiond'espacesévénementiels",
                                       "DEVIS",
                                       "N°DEV-20261201-482",
                                       "FaitàAbidjanle01décembre2026",
                                       "Valablejusqu'au16décembre2026",
                                       "PRESTATAIRE",
                                       "Nom:KouassiImmobilier",
                                       "Qualité:Propriétaire/Gérant",
                                       "CLIENT",
                                       "Nom:AwaKoné",
                                       "Téléphone:0707070707",
                                       "Email:awa@ex.ci",
                                       "ÉVÉNEMENT",
                                       "Intitulé:BaptêmeYao",
                                       "Type:Baptême",
                                       "Espace:SalleAkwaba",
                                       "Date:09/01/2027à15:30",
                                       "Nombred'invités:120personnes",
                                       "DÉTAILDELAPRESTATION",
                                       "DésignationQtéPrixunit.Total"})
            QVERIFY2(text.contains(flat(expected)), qPrintable(expected));
        // Lines: quantity "2" and "1,5" (the French way), unit price and line total.
        QVERIFY(text.contains("Locationsalle2" + money(150000) + money(300000)));
        // Name, quantity, unit price and line total are searched as one run, so a value in the
        // wrong column fails. Here 1,5 × 20 000 gives 30 000.
        QVERIFY(text.contains("Chaises1,5" + money(20000) + money(30000)));
        // Totals: the caption's percentage is rounded, the amount is not.
        QVERIFY(text.contains("Montanttotal" + money(330000)));
        // 330 000 × 12,4 % = 40 920, and the balance is the rest: 330 000 − 40 920 = 289 080.
        QVERIFY(text.contains("Acompte(12,4%)" + money(40920)));
        QVERIFY(text.contains("Soldeàrégler" + money(289080)));
        QVERIFY(text.contains("CONDITIONS" + flat(kDevisConditionsDefaut)));
        // The closing line is the last thing on the page.
        QVERIFY(text.endsWith("Mercidevotreconfiance—TAVIKEVENT"));
        // An embedded font travels with the file, so the quote keeps its look on a machine that
        // does not have the font.
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.name.startsWith("NotoSans"), qPrintable(font.name));
            QVERIFY(font.embedded);
        }
    }

    // What is left out when absent.
    void optionalRows_data() {
        // The word in "change" selects the edit made in optionalRows(). Strings in "absent" are
        // searched as they stand and must be written without spaces, or they would be missing from
        // the flattened text whatever the page says. Those in "present" are flattened first.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("no e-mail") << "email" << QStringList{"Email:"} << QStringList{"Téléphone:0707070707"};
        QTest::newRow("no space") << "espace" << QStringList{"Espace:"} << QStringList{"Type:Baptême"};
        QTest::newRow("no start") << "debut" << QStringList{"Date:"} << QStringList{"Nombred'invités:"};
        QTest::newRow("no conditions")
            << "conditions" << QStringList{"CONDITIONS"} << QStringList{"Mercidevotreconfiance—TAVIKEVENT"};
        // A type that is not known is printed as stored, and an empty client name or phone keeps
        // its row and shows a dash.
        QTest::newRow("unknown type, empty client")
            << "type" << QStringList{"Type:Mariage"} << QStringList{"Type:croisiere", "Nom:—", "Téléphone:—"};
        // 330 000 × 30 % = 99 000, which leaves 231 000.
        QTest::newRow("deposit 30 %")
            << "30" << QStringList{"Acompte(12,4%)"}
            << QStringList{"Acompte(30%)" + money(99000), "Soldeàrégler" + money(231000)};
        // The deposit is rounded and the balance derived from it, so both add up
        // to the total (not 450 041 + 1 050 095); a line of 1,5 × 1 001 is 1 502.
        QTest::newRow("odd total") << "odd" << QStringList{"Soldeàrégler" + money(1050095)}
                                   << QStringList{"Acompte(30%)" + money(450041),
                                                  "Soldeàrégler" + money(1050094),
                                                  "Chaises1,5" + money(1001) + money(1502)};
    }
    void optionalRows() {
        QFETCH(QString, change);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, present);
        Devis d = full();
        // A word without a branch here would leave the quote complete. Removing the space takes
        // clearEspace, because copyWith() reads an empty optional as "keep the value".
        if (change == "email")
            d.clientEmail.clear();
        else if (change == "espace")
            d = d.copyWith({.clearEspace = true});
        else if (change == "debut")
            d.dateDebut.reset();
        else if (change == "conditions")
            d.conditions.clear();
        else if (change == "type") {
            d.typeEvenement = "croisiere";
            d.clientNom.clear();
            d.clientTel.clear();
        } else if (change == "30") {
            d.acomptePct = 30;
        } else if (change == "odd") {
            d.acomptePct = 30;
            // The lines make 1 498 633 + 1 502 = 1 500 135, and 30 % of that is 450 040,5, rounded
            // up to 450 041. Rounding the balance separately would turn 1 050 094,5 into 1 050
            // 095, one franc too many in the sum.
            d.lignes = {{"Location salle", 1, 1498633}, {"Chaises", 1.5, 1001}};
        }
        const PdfProbe pdf(DevisPdfGenerator::devis(d, "Propriétaire").toPdf());
        const QString text = flat(pdf.text());
        for (const QString& a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a));
        for (const QString& p : present)
            QVERIFY2(text.contains(flat(p)), qPrintable(p));
        QCOMPARE(pdf.pages(), 1);
    }

    // Many lines continue on a second page rather than being cut.
    // Arabic names read right to left in their rows, after their captions,
    // and the quote's number stays after "N°".
    void arabicNamesKeepTheirPlace() {
        Devis d = full();
        d.clientNom = u"عائشة بنت علي"_s;
        d.nomEvenement = u"حفل زفاف عائشة"_s;
        const PdfProbe pdf(DevisPdfGenerator::devis(d, u"Yao"_s).toPdf());
        // Words are listed from left to right as they stand on the page. An Arabic name therefore
        // appears with its last word first, next to the caption, and its first word at the far
        // end.
        for (const QStringList& words : {QStringList{u"N°"_s, u"DEV-20261201-482"_s},
                                         QStringList{u"Intitulé"_s, u":"_s, u"عائشة"_s, u"زفاف"_s, u"حفل"_s},
                                         QStringList{u"Nom"_s, u":"_s, u"علي"_s, u"بنت"_s, u"عائشة"_s}}) {
            const QString fault = pdf.lineOrderFault(1, words);
            QVERIFY2(fault.isEmpty(), qPrintable(words.join(u' ') + u": "_s + fault));
        }
        if (!testenv::grabDir().isEmpty())
            pdf.render(1, 100).save(QDir(testenv::grabDir()).filePath(u"devis-arabe.png"_s));
    }

    // The quote's number with its own direction controls (open or stray)
    // stays after "N°", every word of it.
    void directionControlsStayInTheNumber_data() { foreign_names::addDirectionControlRows(u"عرض سعر ٤٨٢"_s); }
    void directionControlsStayInTheNumber() {
        QFETCH(QString, marked);
        Devis d = full();
        // Nothing but the reference changes, so a fault found after "N°" comes from the marked
        // text.
        d.reference = marked;
        const PdfProbe pdf(DevisPdfGenerator::devis(d, u"Yao"_s).toPdf());
        const QString fault = foreign_names::placeFault(pdf, {u"N°"_s}, marked, {});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void manyLinesContinue() {
        Devis d = full();
        d.lignes.clear();
        for (int i = 1; i <= 60; ++i)
            d.lignes.append({"Prestation " + QString::number(i), 1, 1000});
        const PdfProbe pdf(DevisPdfGenerator::devis(d, "Propriétaire").toPdf());
        QVERIFY(pdf.pages() >= 2);
        const QString text = flat(pdf.text());
        QVERIFY(text.contains("Prestation60"));
        QVERIFY(text.contains("Montanttotal" + money(60000)));
    }
};

QTEST_MAIN(TstDevisPdfGenerator)
#include "tst_devis_pdf_generator.moc"
