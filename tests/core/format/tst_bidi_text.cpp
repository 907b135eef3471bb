#include "core/format/bidi_text.h"
#include "core/format/listed_names.h"
#include "support/foreign_names.h"

#include <QTest>
#include <QTextLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Marks written as names, so that a failure reads.
const QString LRE(QChar(0x202A)), RLE(QChar(0x202B)), PDF(QChar(0x202C)), LRO(QChar(0x202D)),
    RLO(QChar(0x202E)), LRI(QChar(0x2066)), RLI(QChar(0x2067)), FSI(QChar(0x2068)), PDI(QChar(0x2069));

QString named(const QString& text) {
    static const QList<std::pair<char16_t, QString>> names{
        {0x202A, u"<LRE>"_s}, {0x202B, u"<RLE>"_s}, {0x202C, u"<PDF>"_s}, {0x202D, u"<LRO>"_s},
        {0x202E, u"<RLO>"_s}, {0x2066, u"<LRI>"_s}, {0x2067, u"<RLI>"_s}, {0x2068, u"<FSI>"_s},
        {0x2069, u"<PDI>"_s}, {0x000A, u"<LF>"_s}};
    QString out;
    for (const QChar c : text) {
        const auto name =
            std::find_if(names.begin(), names.end(), [c](const auto& n) { return n.first == c.unicode(); });
        out += name == names.end() ? QString(c) : name->second;
    }
    return out;
}

// Whether every opener of `text` is closed inside it, in order, and nothing
// closes what `text` did not open: the depth a reader follows never goes
// below zero and is zero at the end (and at each paragraph's end).
bool closedWithin(const QString& text) {
    QList<bool> open; // true: isolate
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x202A && u <= 0x202E && u != 0x202C)
            open.append(false);
        else if (u >= 0x2066 && u <= 0x2068)
            open.append(true);
        else if (u == 0x202C) {
            if (open.isEmpty() || open.last())
                return false;
            open.removeLast();
        } else if (u == 0x2069) {
            const qsizetype at = open.lastIndexOf(true);
            if (at < 0)
                return false;
            open.resize(at);
        } else if (c.direction() == QChar::DirB && !open.isEmpty())
            return false;
    }
    return open.isEmpty();
}

} // namespace

class TstBidiText : public QObject {
    Q_OBJECT

private slots:
    // A badge's letter: the first one a reader sees, whole.
    void initialOf_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << u"awa"_s << u"A"_s;
        QTest::newRow("right-to-left mark first") << u"\u200Fawa"_s << u"A"_s;
        QTest::newRow("isolated") << u"\u2068\u202Eawa\u202C\u2069"_s << u"A"_s;
        QTest::newRow("blank and sign first") << u" (Koffi)"_s << u"K"_s;
        QTest::newRow("Adlam, past U+FFFF")
            << QString::fromUcs4(U"\U0001E922\U0001E923") << QString::fromUcs4(U"\U0001E900");
        QTest::newRow("Arabic") << u"عائشة"_s << u"ع"_s;
        QTest::newRow("nothing") << u"\u200F "_s << u"?"_s;
        QTest::newRow("empty") << QString() << u"?"_s;
    }
    void initialOf() {
        QFETCH(QString, name);
        QTEST(::initialOf(name), "initial");
    }

    // Each control, open and stray, in a value: the value keeps the marks that
    // pair up, loses those that close nothing of its own, and has those left
    // open closed at its end, all inside one isolate.
    void isolatedBalancesTheValuesMarks_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const QString ar = u"عائشة"_s;
        QTest::newRow("plain") << u"Aya"_s << FSI + u"Aya"_s + PDI;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only a stray PDI") << PDI << QString();
        QTest::newRow("stray PDI") << ar + PDI + u" 26"_s << FSI + ar + u" 26"_s + PDI;
        QTest::newRow("stray PDF") << ar + PDF << FSI + ar + PDI;
        for (const QString& opener : {LRI, RLI, FSI})
            QTest::newRow(qPrintable(u"open "_s + named(opener)))
                << opener + ar << FSI + opener + ar + PDI + PDI;
        for (const QString& opener : {LRE, RLE, LRO, RLO})
            QTest::newRow(qPrintable(u"open "_s + named(opener)))
                << opener + ar << FSI + opener + ar + PDF + PDI;
        QTest::newRow("paired, kept") << RLI + ar + PDI + u" Koné "_s + RLE + ar + PDF
                                      << FSI + RLI + ar + PDI + u" Koné "_s + RLE + ar + PDF + PDI;
        QTest::newRow("PDF inside an isolate opened after the embedding")
            << RLE + u"a"_s + RLI + u"b"_s + PDF + u"c"_s
            << FSI + RLE + u"a"_s + RLI + u"bc"_s + PDI + PDF + PDI;
        QTest::newRow("PDI closes the embeddings inside its isolate")
            << RLI + u"a"_s + RLE + u"b"_s + PDI + u"c"_s
            << FSI + RLI + u"a"_s + RLE + u"b"_s + PDI + u"c"_s + PDI;
        QTest::newRow("PDI with only embeddings open")
            << LRE + LRE + PDI + u"x"_s << FSI + LRE + LRE + u"x"_s + PDF + PDF + PDI;
        // Every PDI here is stray: it must neither close the embeddings nor
        // be kept, however many there are.
        QTest::newRow("many embeddings then stray PDIs")
            << LRE.repeated(20000) + PDI.repeated(20000) + u"x"_s
            << FSI + LRE.repeated(60) + u"x"_s + PDF.repeated(60) + PDI;
        QTest::newRow("two stray, one open") << PDI + PDF + ar + RLO << FSI + ar + RLO + PDF + PDI;
        QTest::newRow("each paragraph isolated")
            << RLI + ar + u"\n"_s + PDI + u"b"_s << FSI + RLI + ar + PDI + PDI + u"\n"_s + FSI + u"b"_s + PDI;
    }
    void isolatedBalancesTheValuesMarks() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        const QString got = isolated(value);
        QVERIFY2(got == shown, qPrintable(named(got) + u" instead of "_s + named(shown)));
        QVERIFY(closedWithin(got));
    }

    // As a screen lays it out: a quantity after a designation carrying its
    // own direction controls stays on the designation's right, and the words
    // before on its left, every letter of it between them.
    void figuresBesideAValueKeepTheirPlace_data() { foreign_names::addDirectionControlRows(u"زينة وزهور"_s); }
    void figuresBesideAValueKeepTheirPlace() {
        QFETCH(QString, marked);
        const QString before = u"Décoration florale "_s;
        const QString line = before + isolated(marked) + u"  ×3"_s;
        QTextLayout layout(line, QFont());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        laid.setLineWidth(100'000);
        layout.endLayout();
        const qreal beforeEnd = laid.cursorToX(before.size() - 1);
        const qreal quantity = laid.cursorToX(line.lastIndexOf(u'3'));
        for (qsizetype i = before.size(); i < line.lastIndexOf(u'×'); ++i) {
            if (line.at(i).direction() != QChar::DirAL)
                continue;
            const qreal x = laid.cursorToX(i);
            QVERIFY2(beforeEnd < x && x < quantity,
                     qPrintable(
                         u"letter %1 at %2, outside %3 .. %4"_s.arg(i).arg(x).arg(beforeEnd).arg(quantity)));
        }
    }

    // Nesting past what a reader keeps: openers beyond the depth and their
    // closers are dropped together, so the rest still pairs up.
    void deepNestingStaysWithin() {
        const QString value =
            RLE.repeated(80) + RLI.repeated(80) + u"x"_s + PDI.repeated(90) + PDF.repeated(90);
        const QString got = isolated(value);
        QVERIFY(closedWithin(got));
        QVERIFY(got.size() < 140);
        QVERIFY(got.contains(u'x'));
    }

    // A list of names: each one that could turn or reach its neighbours is
    // isolated, one of left-to-right letters, figures and punctuation alone
    // stays as typed.
    void listedNamesIsolateWhereNeeded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isolates");
        QTest::newRow("latin") << u"Coca-Cola 33 cl"_s << false;
        QTest::newRow("accents and figures") << u"Attiéké (2 × 500)"_s << false;
        QTest::newRow("arabic") << u"عصير"_s << true;
        QTest::newRow("arabic-indic digits") << u"Table ١٢"_s << true;
        QTest::newRow("hebrew") << u"שלום"_s << true;
        QTest::newRow("right-to-left past U+FFFF") << QString::fromUcs4(U"\U0001E900") << true;
        QTest::newRow("open RLO in latin") << RLO + u"Bar"_s << true;
        QTest::newRow("stray PDI in latin") << u"Bar"_s + PDI << true;
        QTest::newRow("open LRI in latin") << LRI + u"Bar"_s << true;
        QTest::newRow("two lines") << u"Bar\nTerrasse"_s << true;
    }
    void listedNamesIsolateWhereNeeded() {
        QFETCH(QString, name);
        QFETCH(bool, isolates);
        const QString got = listedNames({u"Bière"_s, name, u"Eau"_s}, u", "_s);
        const QString shown = isolates ? isolated(name) : name;
        QCOMPARE(named(got), named(u"Bière, "_s + shown + u", Eau"_s));
        QVERIFY(closedWithin(got));
    }
};

QTEST_MAIN(TstBidiText)
#include "tst_bidi_text.moc"
