#include "core/format/bidi_text.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"
#include "ui/documents/document.h"
#include "ui/documents/document_error.h"
#include "ui/documents/qr_code.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTest>

using namespace doc;

Q_DECLARE_METATYPE(QrCode::Level)

namespace {

TextStyle body(DocFace face = DocFace::NotoRegular, qreal size = 10) {
    TextStyle s;
    s.face = face;
    s.size = size;
    return s;
}

// Numbered words, so that a lost or repeated piece shows.
QString numbered(int from, int to) {
    QStringList words;
    for (int i = from; i <= to; ++i)
        words << QStringLiteral("mot%1").arg(i, 4, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}

QStringList wordsIn(const QString& text) {
    QStringList found;
    static const QRegularExpression word(QStringLiteral("mot\\d{4}"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// "W x H pts" of pdfinfo, as numbers.
QSizeF pageSize(const PdfProbe& pdf) {
    static const QRegularExpression size(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch m = size.match(pdf.info(QStringLiteral("Page size")));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace

class TstDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testenv::installMemoryPlatform();
        document_fonts::require({DocFace::NotoRegular, DocFace::NotoBold, DocFace::NotoItalic,
                                 DocFace::Helvetica, DocFace::HelveticaBold, DocFace::HelveticaOblique});
    }

    void pageSizes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSizeF>("points");
        QTest::newRow("A4") << 0 << QSizeF(595.28, 841.89);
        QTest::newRow("A5") << 1 << QSizeF(419.53, 595.28);
    }
    void pageSizes() {
        QFETCH(int, kind);
        QFETCH(QSizeF, points);
        const PageSpec spec = kind == 0 ? PageSpec::a4(48) : PageSpec::a5(30);
        const Document doc(spec, QStringLiteral("Essai"), text(QStringLiteral("Bonjour"), body()));
        const PdfProbe pdf(doc.toPdf());
        const QSizeF size = pageSize(pdf);
        QVERIFY2(qAbs(size.width() - points.width()) < 1 && qAbs(size.height() - points.height()) < 1,
                 qPrintable(pdf.info(QStringLiteral("Page size"))));
        QCOMPARE(pdf.info(QStringLiteral("Title")), QStringLiteral("Essai"));
        QCOMPARE(pdf.pages(), 1);
    }

    // A roll is 80 mm wide and exactly as tall as what is printed on it.
    void rollFitsItsContent() {
        const auto receipt = [](int lines) {
            QList<BlockPtr> rows;
            for (int i = 0; i < lines; ++i)
                rows << text(QStringLiteral("Ligne %1").arg(i), body(DocFace::NotoRegular, 9));
            return PdfProbe(Document(PageSpec::roll80(14.17), QStringLiteral("Reçu"), column(rows)).toPdf());
        };
        const PdfProbe shortRoll = receipt(3);
        const PdfProbe longRoll = receipt(120);
        QCOMPARE(shortRoll.pages(), 1);
        QCOMPARE(longRoll.pages(), 1);
        QVERIFY(qAbs(pageSize(shortRoll).width() - 226.77) < 1);
        QVERIFY(qAbs(pageSize(longRoll).width() - 226.77) < 1);
        // Three lines of 9 pt and the two margins, and no more.
        QVERIFY2(pageSize(shortRoll).height() > 3 * 9 + 28 && pageSize(shortRoll).height() < 3 * 16 + 30,
                 qPrintable(shortRoll.info(QStringLiteral("Page size"))));
        QVERIFY(pageSize(longRoll).height() > 120 * 9);
        QVERIFY(longRoll.text().contains(QStringLiteral("Ligne 119")));
    }

    // A paragraph taller than the page continues on the next ones, every
    // word once and in order, whether it stands alone or inside a box of a row.
    void textContinuesOnTheNextPage_data() {
        QTest::addColumn<bool>("boxed");
        QTest::newRow("paragraph") << false;
        QTest::newRow("inside a box in a row") << true;
    }
    void textContinuesOnTheNextPage() {
        QFETCH(bool, boxed);
        const QString words = numbered(1, 1500);
        BlockPtr paragraph = text(words, body());
        if (boxed) {
            Box::Style style;
            style.padding = QMarginsF(11, 11, 11, 11);
            style.fill = QColor(0xF5, 0xF5, 0xF0);
            style.border = QColor(0xDD, 0xDD, 0xEE);
            style.borderWidth = 0.5;
            paragraph = row({fixed(text(QStringLiteral("1."), body()), 16), flex(box(paragraph, style))});
        }
        const Document doc(PageSpec::a5(30), QStringLiteral("Long"),
                           column({text(QStringLiteral("Titre"), body(DocFace::NotoBold, 14)), space(10),
                                   paragraph, space(10), text(QStringLiteral("Fin du document"), body())}));
        const PdfProbe pdf(doc.toPdf());
        QVERIFY2(pdf.pages() >= 3, qPrintable(QString::number(pdf.pages())));
        QCOMPARE(wordsIn(pdf.text()), wordsIn(words));
        // Each page holds a stretch of the words, the next page the next one.
        QVERIFY(!wordsIn(pdf.text(2)).isEmpty());
        QCOMPARE(wordsIn(pdf.text(2)).first(),
                 QStringLiteral("mot%1").arg(wordsIn(pdf.text(1)).size() + 1, 4, 10, QLatin1Char('0')));
        QVERIFY(pdf.text(pdf.pages()).contains(QStringLiteral("Fin du document")));
    }

    // A field of millions of characters prints its first part, ending in "…",
    // and the document goes on after it: laid out whole it kept the window
    // busy for minutes.
    void hugeParagraphPrintsItsFirstPart_data() {
        QTest::addColumn<int>("firstSpanWords"); // 0: one span
        QTest::newRow("one span") << 0;
        QTest::newRow("cut in the second span") << 100;
    }
    void hugeParagraphPrintsItsFirstPart() {
        QFETCH(int, firstSpanWords);
        const int total = 9999;
        const QString words = numbered(1, total);
        const BlockPtr paragraph = firstSpanWords == 0
                                       ? text(words, body())
                                       : spans({{numbered(1, firstSpanWords) + u' ', body(DocFace::NotoBold)},
                                                {numbered(firstSpanWords + 1, total), body()}});
        const auto* printed = dynamic_cast<const Text*>(paragraph.get());
        QVERIFY(printed);
        QVERIFY(printed->plainText().size() <= kLongestParagraph + 1);
        QVERIFY(printed->plainText().endsWith(QChar(0x2026)));
        const Document doc(PageSpec::a4(40), QStringLiteral("Long"),
                           column({paragraph, space(10), text(QStringLiteral("Fin du document"), body())}));
        const PdfProbe pdf(doc.toPdf());
        const QStringList shown = wordsIn(pdf.text());
        QVERIFY2(shown.size() > kLongestParagraph / 9 && shown.size() <= kLongestParagraph / 8,
                 qPrintable(QString::number(shown.size())));
        QCOMPARE(shown, wordsIn(words).mid(0, shown.size()));
        QVERIFY(pdf.text().contains(QChar(0x2026)));
        QVERIFY(pdf.text(pdf.pages()).contains(QStringLiteral("Fin du document")));
    }

    // A title does not stay alone at the bottom of a page: it goes on with
    // its box.
    void titleKeptWithItsBlock() {
        QList<BlockPtr> blocks;
        for (int i = 0; i < 300; ++i) {
            const BlockPtr filler = text(QStringLiteral("remplissage %1").arg(i), body());
            blocks << filler;
            const Document probe(PageSpec::a5(30), {}, column(blocks));
            if (PdfProbe(probe.toPdf()).pages() > 1) {
                blocks.removeLast();
                break;
            }
        }
        // The page is now full but for less than one line: the title would fit
        // alone if it were smaller than a line; give it a block that cannot.
        blocks.removeLast();
        blocks << keptWithNext(
                      std::make_shared<Text>(QList<Span>{{QStringLiteral("TITRE DE SECTION"), body()}}))
               << space(8) << figure(100, 60, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::black); });
        const PdfProbe pdf(Document(PageSpec::a5(30), {}, column(blocks)).toPdf());
        QCOMPARE(pdf.pages(), 2);
        QVERIFY(!pdf.text(1).contains(QStringLiteral("TITRE DE SECTION")));
        QVERIFY(pdf.text(2).contains(QStringLiteral("TITRE DE SECTION")));
    }

    // Only the bundled faces are embedded: Noto Sans, and Liberation Sans
    // where Helvetica is asked for.
    void bundledFontsEmbedded() {
        const Document doc(
            PageSpec::a4(48), {},
            column({text(QStringLiteral("Noto é — · 1 000 FCFA"), body(DocFace::NotoRegular)),
                    text(QStringLiteral("Gras"), body(DocFace::NotoBold)),
                    text(QStringLiteral("Italique"), body(DocFace::NotoItalic)),
                    text(QStringLiteral("Helvetica"), body(DocFace::Helvetica)),
                    text(QStringLiteral("Helvetica-Bold"), body(DocFace::HelveticaBold)),
                    text(QStringLiteral("Helvetica-Oblique"), body(DocFace::HelveticaOblique))}));
        const PdfProbe pdf(doc.toPdf());
        QStringList names;
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            names << font.name;
        }
        names.sort();
        QCOMPARE(names, QStringList({"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic",
                                     "NotoSans-Bold", "NotoSans-Italic", "NotoSans-Regular"}));
    }

    // A name isolated among words of a face that has no direction controls
    // stays in that face: the controls are drawn by none.
    void isolatedNameKeepsItsFace() {
        const Document doc(PageSpec::roll80(8), {},
                           text(QStringLiteral("Client : ") + isolated(QStringLiteral("Awa \u202EKoné")),
                                body(DocFace::HelveticaBold)));
        const PdfProbe pdf(doc.toPdf());
        QStringList names;
        for (const PdfProbe::Font& font : pdf.fonts())
            names << font.name;
        QCOMPARE(names, QStringList{QStringLiteral("LiberationSans-Bold")});
        QVERIFY2(pdf.text().contains(QStringLiteral("Client : Awa")), qPrintable(pdf.text()));
    }

    // A character the document's face lacks is drawn from a fallback face
    // (Arabic joined, right to left), so that a reader finds it; the rest of
    // the text stays in the document's face.
    void foreignCharactersKept_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("fallback");
        const auto add = [](const char* name, const QString& words, DocFace face, const QString& fallback) {
            QTest::newRow(name) << words << static_cast<int>(face) << fallback;
        };
        add("Arabic", QStringLiteral("Client : عائشة"), DocFace::NotoRegular,
            QStringLiteral("NotoSansArabic-Regular"));
        add("Arabic, bold", QStringLiteral("عائشة بنت علي"), DocFace::NotoBold,
            QStringLiteral("NotoSansArabic-Bold"));
        add("Arabic, italic", QStringLiteral("Aminata عائشة Koné"), DocFace::NotoItalic,
            QStringLiteral("NotoSansArabic-Regular"));
        add("Arabic, Helvetica", QStringLiteral("Table عائشة"), DocFace::HelveticaBold,
            QStringLiteral("NotoSansArabic-Bold"));
        add("Arabic, 300 letters without a space", QStringLiteral("عائشة").repeated(60), DocFace::NotoBold,
            QStringLiteral("NotoSansArabic-Bold"));
        add("Chinese", QStringLiteral("王秀英 (Wang)"), DocFace::NotoRegular,
            QStringLiteral("DroidSansFallback"));
        add("combining accents", QStringLiteral("Ade\u0301\u0323kunle\u0329 Ọ̀ṣun"), DocFace::NotoRegular,
            QString());
    }
    void foreignCharactersKept() {
        QFETCH(QString, words);
        QFETCH(int, face);
        QFETCH(QString, fallback);
        const Document doc(
            PageSpec::a5(30), {},
            column({text(QStringLiteral("Avant"), body()), text(words, body(static_cast<DocFace>(face), 12)),
                    text(QStringLiteral("Après"), body())}));
        const PdfProbe pdf(doc.toPdf());
        QVERIFY2(pdf.finds(QStringLiteral("Avant") + words + QStringLiteral("Après")),
                 qPrintable(pdf.text()));
        QStringList names;
        for (const PdfProbe::Font& font : pdf.fonts())
            names << font.name;
        QVERIFY2(fallback.isEmpty() ? names == QStringList{QStringLiteral("NotoSans-Regular")}
                                    : names.contains(fallback),
                 qPrintable(names.join(QLatin1Char(' '))));
    }

    // Latin words beside Arabic keep the document's face: no ligature, so a
    // reader still finds "fi" as two letters.
    void latinBesideFallbackUnchanged() {
        const QString latin = QStringLiteral("Réunion efficace de fin d'année");
        const Document doc(PageSpec::a5(30), {}, text(latin + QStringLiteral(" — عائشة"), body()));
        const PdfProbe pdf(doc.toPdf());
        QVERIFY2(pdf.text().contains(latin), qPrintable(pdf.text()));
    }

    // An emoji (a colour glyph, which a PDF cannot carry as a font) is drawn
    // as a picture, in colour where it stands.
    void emojiDrawnInColour_data() {
        QTest::addColumn<QString>("words");
        QTest::newRow("party") << QStringLiteral("🎉");
        QTest::newRow("flag") << QStringLiteral("🇨🇮");
        QTest::newRow("in a name") << QStringLiteral("Fête 🎉 d'Awa");
        QTest::newRow("skin tone") << QStringLiteral("👍🏾 Merci");
    }
    void emojiDrawnInColour() {
        QFETCH(QString, words);
        const Document doc(PageSpec::a5(30), {}, text(words, body(DocFace::NotoBold, 24)));
        const PdfProbe pdf(doc.toPdf());
        QCOMPARE(pdf.images().size(), 1);
        const QImage page = pdf.render(1, 72);
        int coloured = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                coloured +=
                    std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80;
            }
        }
        QVERIFY2(coloured > 40, qPrintable(QString::number(coloured)));
    }

    // A line with a character from a fallback face is as tall as one the
    // document's face draws whole, so that a name keeps the room it was given.
    void fallbackKeepsTheLineHeight_data() {
        QTest::addColumn<QString>("words");
        QTest::newRow("Arabic") << QStringLiteral("Aïcha عائشة");
        QTest::newRow("emoji") << QStringLiteral("Aïcha 🎉");
        QTest::newRow("Chinese") << QStringLiteral("Aïcha 王秀英");
    }
    void fallbackKeepsTheLineHeight() {
        QFETCH(QString, words);
        QImage device(10, 10, QImage::Format_RGB32);
        const Ctx ctx(&device);
        const qreal latin =
            text(QStringLiteral("Aïcha Koné"), body(DocFace::NotoBold, 14))->height(ctx, 2000);
        QCOMPARE(text(words, body(DocFace::NotoBold, 14))->height(ctx, 2000), latin);
        const QString twice = words + QLatin1Char('\n') + words;
        QCOMPARE(
            text(twice, body(DocFace::NotoBold, 14))->height(ctx, 2000),
            text(QStringLiteral("Aïcha Koné\nAïcha Koné"), body(DocFace::NotoBold, 14))->height(ctx, 2000));
    }

    // A paragraph that opens with Arabic keeps the document's alignment.
    void arabicKeepsTheAlignment_data() {
        QTest::addColumn<int>("align");
        QTest::newRow("left") << static_cast<int>(Qt::AlignLeft);
        QTest::newRow("right") << static_cast<int>(Qt::AlignRight);
    }
    void arabicKeepsTheAlignment() {
        QFETCH(int, align);
        const Document doc(PageSpec::a5(30), {},
                           text(QStringLiteral("عائشة"), body(DocFace::NotoBold, 20), Qt::Alignment(align)));
        const QImage page = PdfProbe(doc.toPdf()).render(1, 72);
        int left = page.width();
        int right = -1;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(right > left);
        if (align == Qt::AlignLeft)
            QVERIFY2(left < 30 + 10, qPrintable(QString::number(left)));
        else
            QVERIFY2(right > page.width() - 30 - 10, qPrintable(QString::number(right)));
    }

    // A long paragraph mixing scripts continues over pages without losing a word.
    void foreignTextContinuesOnTheNextPage() {
        QStringList words;
        for (int i = 1; i <= 900; ++i)
            words << QStringLiteral("mot%1").arg(i, 4, 10, QLatin1Char('0')) << QStringLiteral("عائشة");
        const Document doc(PageSpec::a5(30), {}, text(words.join(QLatin1Char(' ')), body()));
        const PdfProbe pdf(doc.toPdf());
        QVERIFY(pdf.pages() >= 2);
        // A reader may order a line's words by their direction: each is there once.
        QStringList found = wordsIn(pdf.text());
        found.sort();
        QCOMPARE(found, wordsIn(numbered(1, 900)));
        const QString arabic = pdf.text().normalized(QString::NormalizationForm_KC);
        QCOMPARE(arabic.count(QStringLiteral("عائشة")), 900);
    }

    // A QR code drawn on a page decodes, from the page as a viewer renders it,
    // to the same text at the level it was made with.
    void qrCodeDecodesFromTheRenderedPage_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QrCode::Level>("level");
        QTest::addColumn<QString>("levelName");
        QTest::newRow("badge, M") << "BADGE_clx9f2k0001_8f3a" << QrCode::Level::M << "M";
        QTest::newRow("link, H") << "https://tavikplace.ci/reserver/5f2c9a?src=qr&x=1" << QrCode::Level::H
                                 << "H";
        QTest::newRow("accents, Q") << "Reçu n° 42 — Koné Aïcha" << QrCode::Level::Q << "Q";
        QTest::newRow("long, L") << QString(600, QLatin1Char('z')) << QrCode::Level::L << "L";
    }
    void qrCodeDecodesFromTheRenderedPage() {
        QFETCH(QString, data);
        QFETCH(QrCode::Level, level);
        QFETCH(QString, levelName);
        const QrCode code = QrCode::encode(data.toUtf8(), level);
        const Document doc(PageSpec::a4(48), QStringLiteral("QR"),
                           column({text(QStringLiteral("Code"), body()), space(20), qrCode(code, 200)}));
        const PdfProbe pdf(doc.toPdf());
        const QList<PdfProbe::Qr> found = PdfProbe::decodeQr(pdf.render(1, 150));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().text, data);
        QCOMPARE(found.first().level, levelName);
    }

    void qrCodeTooLongFails() {
        QVERIFY_THROWS_EXCEPTION(DocumentException, QrCode::encode(QByteArray(4000, 'x'), QrCode::Level::H));
    }

    // The print dialog gets the document's own drawing: the same pages and
    // texts as its PDF file.
    void printedAsTheFile() {
        auto printer = std::make_unique<RecordingPrintService>();
        RecordingPrintService* recorded = printer.get();
        platform::setPrinter(std::move(printer));
        const Document doc(PageSpec::a5(30), QStringLiteral("Impression"), text(numbered(1, 900), body()));
        QVERIFY(platform::printer().print(QStringLiteral("Document"), doc.proposedLayout(), doc.drawer()));
        QCOMPARE(recorded->jobs.size(), 1);
        QCOMPARE(recorded->jobs.first().name, QStringLiteral("Document"));
        QCOMPARE(recorded->jobs.first().proposed.pageSize().id(), QPageSize::A5);
        const PdfProbe file(doc.toPdf());
        const PdfProbe paper(recorded->jobs.first().pdf);
        QCOMPARE(paper.pages(), file.pages());
        QCOMPARE(paper.text(), file.text());
    }
};

QTEST_MAIN(TstDocument)
#include "tst_document.moc"
