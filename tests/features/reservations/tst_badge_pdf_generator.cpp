/*
 * Builds badge PDFs from JSON and reads them back with PdfProbe, checking page counts, titles,
 * printed text and the QR codes decoded from rendered pages. The single badge and the sheet of
 * many are separate layouts, so the tests on foreign names and on cutting run through both. No app
 * or window is started: the generator is called directly, and its coroutines are waited for. The
 * expected hours rely on the Paris time zone, which is set before any test runs.
 */
#include "core/format/bidi_text.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/sample_reservation.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "support/test_env.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Europe/Paris keeps the date line's hour fixed whatever the machine's zone.
static const bool g_paris = testenv::useTimeZone("Europe/Paris");

namespace {

// A badge without a table; tests that need one write the JSON themselves.
QJsonObject badge(const QString& nom, const QString& code, const QString& type = QStringLiteral("STANDARD")) {
    return QJsonObject{{"nomInvite", nom}, {"typeBadge", type}, {"codeQr", code}};
}

// Names start over after the thirteenth guest, but the codes keep counting: the first is BDG-0001,
// the thirteenth BDG-0013. Cards are therefore told apart by code, not by name.
QList<QJsonObject> guests(int count) {
    // The order matters to sevenBadgesOnTwoPages(): the first six names must land on page one and
    // "Aminata", the seventh, on page two.
    static const QStringList names{"Awa",    "Koffi", "Mariam",  "Yao",      "Fatou",  "Serge",  "Aminata",
                                   "Didier", "Nadia", "Ibrahim", "Clarisse", "Moussa", "Estelle"};
    QList<QJsonObject> out;
    for (int i = 0; i < count; ++i)
        out << badge(names[i % names.size()], QStringLiteral("BDG-%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    return out;
}

// The text without spaces: pdftotext spreads letter-spaced runs and columns.
QString flat(const QString& text) {
    QString out = text;
    // The no-break space and the narrow no-break space are listed by hand because \s does not
    // match them by default.
    out.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
    return out;
}

// Returns a set, so the order in which the codes are found on the page does not matter. A code
// printed twice counts once, which is why tests that count cards count a printed phrase instead.
QSet<QString> codesOn(const PdfProbe& pdf, int page) {
    QSet<QString> codes;
    for (const PdfProbe::Qr& qr : PdfProbe::decodeQr(pdf.render(page, 200)))
        codes << qr.text;
    return codes;
}

} // namespace

class TstBadgePdfGenerator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The zone is set while the program's statics are built. If that failed, the expected
        // hours would be wrong, so the run stops here rather than failing test by test.
        QVERIFY(g_paris);
        testenv::installMemoryPlatform();
    }

    // A guest's and an event's name in any script is printed whole, on a
    // single badge and on the sheet of all badges.
    void foreignNamesKept_data() { foreign_names::addRows(); }
    void foreignNamesKept() {
        QFETCH(QString, name);
        QJsonObject resa = sampleReservation();
        // The same name serves as guest and as event, so both places on the card are covered by
        // one document.
        resa.insert("nomEvenement", name);
        const QJsonObject guest = badge(name, QStringLiteral("BDG-0001"));
        // The reference badge carries the same code and differs in its name, so what changes
        // between the two documents comes from the names.
        const QJsonObject latin = badge(QStringLiteral("Awa"), QStringLiteral("BDG-0001"));
        // Compares the document with one made from Latin names only. An empty answer is a pass,
        // and any other text becomes the failure message.
        QString fault = foreign_names::fault(
            PdfProbe(BadgePdfGenerator::single(guest, resa).toPdf()),
            PdfProbe(BadgePdfGenerator::single(latin, sampleReservation()).toPdf()), name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Both sheets hold two cards, so the layouts match, and the Latin card beside the foreign
        // one shows that the two can share a page.
        fault = foreign_names::fault(
            PdfProbe(BadgePdfGenerator::all({guest, latin}, resa).toPdf()),
            PdfProbe(BadgePdfGenerator::all({latin, latin}, sampleReservation()).toPdf()), name);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // One page per started group of six, one for none; A4 pages.
    void pagesOfTheGrid_data() {
        QTest::addColumn<int>("badges");
        QTest::addColumn<int>("pages");
        // An empty list still gives a page, since a PDF needs at least one. Otherwise the count is
        // the number of badges divided by six, rounded up: 13 badges fill two pages and put one
        // card on a third.
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("six") << 6 << 1;
        QTest::newRow("seven") << 7 << 2;
        QTest::newRow("thirteen") << 13 << 3;
    }
    void pagesOfTheGrid() {
        QFETCH(int, badges);
        QFETCH(int, pages);
        const PdfProbe pdf(
            testenv::wait(BadgePdfGenerator::generateAll(guests(badges), sampleReservation())));
        QCOMPARE(pdf.pages(), pages);
        QVERIFY2(pdf.info("Page size").endsWith(QStringLiteral("(A4)")), qPrintable(pdf.info("Page size")));
        // The sheet's title carries the event's name, where a single badge's title carries the
        // guest's.
        QCOMPARE(pdf.info("Title"), "Badges — " + isolated("Mariage Koné"));
    }

    // Six codes decode from the first page, the seventh alone from the second,
    // with every card's texts.
    void sevenBadgesOnTwoPages() {
        const QList<QJsonObject> seven = guests(7);
        const PdfProbe pdf(testenv::wait(BadgePdfGenerator::generateAll(seven, sampleReservation())));
        // Comparing whole sets proves both that no code is missing and that none of page two's has
        // slipped in.
        QCOMPARE(codesOn(pdf, 1),
                 (QSet<QString>{"BDG-0001", "BDG-0002", "BDG-0003", "BDG-0004", "BDG-0005", "BDG-0006"}));
        QCOMPARE(codesOn(pdf, 2), QSet<QString>{"BDG-0007"});
        const QString first = pdf.text(1);
        for (const char* name : {"Awa", "Koffi", "Mariam", "Yao", "Fatou", "Serge"})
            QVERIFY2(first.contains(QLatin1String(name)), name);
        QVERIFY(!first.contains(QStringLiteral("Aminata")));
        // This line is printed once on each card, so its count is the number of cards on the page.
        QCOMPARE(first.count(QStringLiteral("Présentez ce badge à l'entrée")), 6);
        QCOMPARE(first.count(QStringLiteral("Salle Akwaba")), 6);
        // The brand is set with spaced letters, which the text reader may give as separate pieces,
        // so it is searched for with all spaces removed.
        QCOMPARE(flat(first).count(QStringLiteral("TAVIKEVENT")), 6);
        // The sample starts at 16:00 UTC, and Paris is two hours ahead in June, hence 18:00.
        QVERIFY(first.contains(QStringLiteral("14 juin 2025 · 18:00")));
        // The picture is saved only when a folder for grabs is set; an ordinary run writes
        // nothing.
        if (const QString dir = testenv::grabDir(); !dir.isEmpty())
            pdf.render(1, 100).save(dir + QStringLiteral("/badges-grid.png"));
        const QString second = pdf.text(2);
        QVERIFY(second.contains(QStringLiteral("Aminata")));
        QCOMPARE(second.count(QStringLiteral("Présentez ce badge à l'entrée")), 1);
    }

    // What one card prints, by the badge and the reservation.
    void singleCard_data() {
        QTest::addColumn<QJsonObject>("badge");
        QTest::addColumn<QJsonObject>("resa");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        const QJsonObject resa = sampleReservation();
        QTest::newRow("VIP at a table") << QJsonObject{{"nomInvite", "Awa Traoré"},
                                                       {"typeBadge", "VIP"},
                                                       {"tableAssignee", "3"},
                                                       {"codeQr", "BDG-VIP-1"}}
                                        << resa << "Badge — " + isolated("Awa Traoré") << "BDG-VIP-1"
                                        << QStringList{"Awa Traoré",   "VIP",          "Table 3",
                                                       "Mariage Koné", "Salle Akwaba", "14 juin 2025 · 18:00"}
                                        << QStringList{};
        // The table field is free text and not a number: "Traiteur" prints as "Table Traiteur".
        QTest::newRow("a vendor: its type in the band, its label at the table")
            << QJsonObject{{"nomInvite", "Traiteur Délices"},
                           {"typeBadge", "PRESTATAIRE"},
                           {"tableAssignee", "Traiteur"},
                           {"codeQr", "PRS-9"}}
            << resa << "Badge — " + isolated("Traiteur Délices") << "PRS-9"
            << QStringList{"PRESTATAIRE", "Table Traiteur"} << QStringList{};
        // With no code the card still carries a QR code, one that reads "INVALID". The missing
        // name is a dash on the card and adds nothing to the title, and with no table assigned the
        // word "Table" must not appear.
        QTest::newRow("no code: the code of INVALID, no name: a dash")
            << QJsonObject{{"typeBadge", "PRESSE"}} << resa << "Badge —"
            << "INVALID" << QStringList{"—", "PRESSE"} << QStringList{"Table"};
        // The "·" stands between the date and the hour, so its absence shows that the whole date
        // line is dropped, not just its text.
        QTest::newRow("no space, no event, a date that does not read")
            << badge("Koffi", "K-1") << QJsonObject{{"dateDebut", "demain soir"}}
            << "Badge — " + isolated("Koffi") << "K-1"
            << QStringList{"Koffi", "Présentez ce badge à l'entrée"}
            << QStringList{"Salle", "Mariage", "demain", "·"};
        // Text drawn as rich text would lose its tags and show "Yao" in bold. Finding the tags in
        // the page's text proves that the name is printed as plain characters.
        QTest::newRow("a hostile name prints as it is")
            << badge("<b>Yao</b> & <img src=x>", "Y-1") << resa
            << "Badge — " + isolated("<b>Yao</b> & <img src=x>") << "Y-1"
            << QStringList{"<b>Yao</b> & <img src=x>"} << QStringList{};
    }
    void singleCard() {
        QFETCH(QJsonObject, badge);
        QFETCH(QJsonObject, resa);
        QFETCH(QString, title);
        QFETCH(QString, code);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        const PdfProbe pdf(testenv::wait(BadgePdfGenerator::generateSingle(badge, resa)));
        QCOMPARE(pdf.pages(), 1);
        QCOMPARE(pdf.info("Title"), title);
        const QString text = pdf.text(1);
        // On failure the message holds the whole page's text, to show what was printed in place of
        // the missing piece.
        for (const QString& piece : shown)
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" in ") + text));
        for (const QString& piece : absent)
            QVERIFY2(!text.contains(piece), qPrintable(piece));
        if (const QString dir = testenv::grabDir(); !dir.isEmpty())
            pdf.render(1, 200).save(
                dir + QStringLiteral("/badge-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        // The set must hold this one code and no other, whatever else the card shows.
        QCOMPARE(codesOn(pdf, 1), QSet<QString>{code});
    }

    // A guest name runs to two lines at most, an event name to one.
    void longNamesAreCut() {
        // The words are numbered with two digits, so the page tells how far the text got. The
        // forty words make 239 characters with their spaces, and the thirty of the event 209.
        QStringList words;
        for (int i = 1; i <= 40; ++i)
            words << QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0'));
        QStringList event;
        for (int i = 1; i <= 30; ++i)
            event << QStringLiteral("Fete%1").arg(i, 2, 10, QLatin1Char('0'));
        QJsonObject resa = sampleReservation();
        resa["nomEvenement"] = event.join(' ');
        const PdfProbe pdf(
            testenv::wait(BadgePdfGenerator::generateSingle(badge(words.join(' '), "L-1"), resa)));
        const QString text = pdf.text(1);
        QVERIFY(text.contains(QStringLiteral("Nom01")));
        // The fifth word must survive and the fortieth must not, which leaves room for small
        // changes in font or width without fixing the exact cut.
        QVERIFY(text.contains(QStringLiteral("Nom05")));
        QVERIFY(!text.contains(QStringLiteral("Nom40")));
        QVERIFY(text.contains(QStringLiteral("Fete01")));
        QVERIFY(!text.contains(QStringLiteral("Fete30")));
        // Names that run too long must not push the QR code off the card or cover it.
        QCOMPARE(codesOn(pdf, 1), QSet<QString>{"L-1"});
    }

    // What does not fit ends in "…", on the single badge and on the sheet:
    // two lines of the guest's name, one of the event's.
    void cutTextEndsInAnEllipsis_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("event");
        // The number of "…" on the page, one for each text that is cut: two when both the guest's
        // and the event's names are too long.
        QTest::addColumn<int>("ellipses");
        QTest::addColumn<bool>("onTheLeft"); // where the cut end of the text stands
        QStringList words;
        for (int i = 1; i <= 40; ++i)
            words << QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("both fit") << "Awa Koné"
                                  << "Mariage" << 0 << false;
        // A single word with no space gives no place to wrap, so it has to be broken inside the
        // word to fill its two lines.
        QTest::newRow("300 letters") << QString(300, u'W') << "Mariage" << 1 << false;
        // Here the lines can break at spaces, which takes another path through wrapping than the
        // one long word above.
        QTest::newRow("forty words") << words.join(' ') << "Mariage" << 1 << false;
        QTest::newRow("long event") << "Awa Koné" << words.join(' ') << 1 << false;
        QTest::newRow("both long") << QString(300, u'W') << QString(300, u'e') << 2 << false;
        // Arabic reads right to left: it is cut at its left end.
        const QString arabic = QStringLiteral("عائشة بنت محمد ").repeated(20).trimmed();
        QTest::newRow("Arabic, both long") << arabic << arabic << 2 << true;
    }
    void cutTextEndsInAnEllipsis() {
        QFETCH(QString, name);
        QFETCH(QString, event);
        QFETCH(int, ellipses);
        QFETCH(bool, onTheLeft);
        QJsonObject resa = sampleReservation();
        resa["nomEvenement"] = event;
        const QJsonObject guest = badge(name, "L-1");
        // 1 for the single badge and 2 for the sheet, used only to keep the two pictures from
        // overwriting each other.
        int kind = 0;
        // One guest goes through both layouts, so the same counts must hold for each.
        for (const Document& document :
             {BadgePdfGenerator::single(guest, resa), BadgePdfGenerator::all({guest}, resa)}) {
            ++kind;
            const PdfProbe pdf(document.toPdf());
            const QString text = pdf.text(1);
            // Counted over the whole page, so a text cut without its mark and a stray mark both
            // fail.
            QCOMPARE(text.count(QChar(0x2026)), ellipses);
            // Each "…" stands where its text was cut: the rest of its line on one side.
            const QList<PdfProbe::Word> words = pdf.words(1);
            for (const PdfProbe::Word& cut : words) {
                if (!cut.text.contains(QChar(0x2026)))
                    continue;
                for (const PdfProbe::Word& other : words) {
                    // A word is on the same line as the cut one when its middle lies between that
                    // word's top and bottom. Comparing tops would miss words of another height.
                    const qreal middle = other.box.center().y();
                    if (&other == &cut || middle < cut.box.top() || middle > cut.box.bottom())
                        continue;
                    // In left-to-right text the other words start to the left of the "…", in
                    // Arabic to its right. A cut word that stands alone on its line has nothing to
                    // be compared with.
                    QVERIFY2(onTheLeft == (other.box.left() > cut.box.left()),
                             qPrintable(QStringLiteral("\"%1\" at %2, \"%3\" at %4")
                                            .arg(cut.text)
                                            .arg(cut.box.left())
                                            .arg(other.text)
                                            .arg(other.box.left())));
                }
            }
            // The name's lines: at most two, each shorter than the whole name
            // (a reader gives Arabic in its letters' drawn forms, so not searched).
            int nameLines = 0;
            // Looks for the first five characters of the name. For 300 times "W" they are found on
            // both lines, giving 2; for the forty words "Nom01" stands on the first line only,
            // giving 1.
            for (const QString& line : text.split(u'\n'))
                if (line.contains(name.left(5)))
                    ++nameLines;
            QVERIFY2(onTheLeft || (nameLines >= 1 && nameLines <= 2), qPrintable(text));
            // A name that fits must be there whole; spaces are ignored because the reader may
            // place them differently.
            if (ellipses == 0)
                QVERIFY(flat(text).contains(flat(name)));
            QCOMPARE(codesOn(pdf, 1), QSet<QString>{"L-1"});
            if (!testenv::grabDir().isEmpty())
                pdf.render(1, 100).save(
                    QDir(testenv::grabDir())
                        .filePath(QStringLiteral("badge-%1-%2.png").arg(QTest::currentDataTag()).arg(kind)));
        }
    }

    void dates_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("shown");
        // The "Z" marks UTC, so the hour is converted to the zone set above: 16:00 becomes 18:00.
        QTest::newRow("UTC, summer time here") << "2025-06-14T16:00:00Z"
                                               << "14 juin 2025 · 18:00";
        QTest::newRow("empty") << ""
                               << "";
        // It has the shape of a date, but there is no month 13, so it gives an empty text just as
        // an empty input does.
        QTest::newRow("not a date") << "2025-13-45"
                                    << "";
    }
    void dates() {
        QFETCH(QString, iso);
        QFETCH(QString, shown);
        QCOMPARE(BadgePdfGenerator::_fmtDate(iso), shown);
    }

    void qrSides() {
        // The side of the QR code follows from the card's height. The single card's value is exact
        // and compared as such, while the grid's is written to four decimals and so needs a
        // tolerance of 1e-4.
        QVERIFY(qFuzzyCompare(BadgePdfGenerator::qrSide(BadgePdfGenerator::kSingleHeight), 136.92));
        QVERIFY(qAbs(BadgePdfGenerator::qrSide(BadgePdfGenerator::gridHeight()) - 91.5446) < 1e-4);
    }
};

QTEST_MAIN(TstBadgePdfGenerator)
#include "tst_badge_pdf_generator.moc"
