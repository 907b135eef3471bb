/*
 * Builds a receipt or discharge in memory, turns it into PDF bytes and reads those bytes back
 * through a probe, which gives the text, fonts, pictures, page count and QR codes. Most cases
 * start from one fully filled receipt and change or clear the few fields they are about, so what
 * differs on the page comes from those fields. Text is compared after its line breaks are
 * flattened, since where a line wraps is not what is being tested. The memory platform is
 * installed once, before the first case runs.
 */
#include "core/format/bidi_text.h"
#include "features/documents/tavik_document_pdf.h"
#include "support/foreign_names.h"
#include "support/pdf_probe.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Draws a thin diagonal stroke on white, standing for a handwritten signature. The colour goes to
// the line, not to the background: for 300 by 80 the stroke runs from (5, 75) to (295, 5).
QByteArray png(const QSize& size, const QColor& fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(fill, 3));
    p.drawLine(5, size.height() - 5, size.width() - 5, 5);
    // The painter is ended before the image is saved, so the stroke is finished when the pixels
    // are read.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to outlive it; it does, being
    // declared first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A plain coloured rectangle in a lossy format, used as the photo of an identity document. Here
// the colour fills the whole picture, unlike in png().
QByteArray jpeg(const QSize& size, const QColor& fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 72);
    return bytes;
}

// The fully filled baseline. Other cases copy it and alter single fields, so a value changed here
// must also be changed in the texts, titles and file name they expect. It has a document number
// but no photo of the document, and that difference decides whether the identity heading is
// printed.
DocumentData receipt() {
    DocumentData d;
    d.type = DocType::recu;
    d.numero = "REC-270305-1430";
    d.date = QDateTime(QDate(2027, 3, 5), QTime(14, 30));
    d.lieu = "Abidjan";
    d.nom = "Awa Koné";
    d.telephone = "0707070707";
    d.montant = 150000;
    d.objet = "Acompte location salle Akwaba";
    d.modePaiement = "Wave";
    d.responsable = "M. Yao";
    d.numeroPiece = "CI-0042";
    d.signatureClient = png({300, 80}, Qt::black);
    d.signatureOrganisation = png({200, 120}, Qt::blue);
    // The code and the address are what the verification box is built from. They are separate from
    // `numero`, which goes into the title and the file name.
    d.code = "DOC-00001";
    d.url = "https://tavikplace.ci/verification/DOC-00001";
    return d;
}

// The text of the page with its lines' spaces collapsed; a word cut at its
// hyphen at the end of a line is joined again.
QString flat(const QString& text) {
    // simplified() turns each line break into one space, so "REC-270305-" at a line end followed
    // by "1430" reads "REC-270305- 1430", and the replacement closes the gap. It also closes an
    // intended space after a hyphen, so expected texts must not contain "- ". The long dash of the
    // footer is another character and is left alone.
    return text.simplified().replace("- ", "-");
}

} // namespace

// Each case reads the finished PDF, not the layout objects, so it notices text that was laid out
// but never reached the page. Cases with a `_data` twin run once per row of it.
class TstTavikDocumentPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }

    void receiptReadsBack() {
        // This case goes through generate(), whose result has to be awaited; the ones below call
        // document(...).toPdf() and get the bytes directly.
        const QByteArray bytes = testenv::await(TavikDocumentPdf::generate(receipt()));
        const PdfProbe pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        // The number is wrapped by isolated() in the title, so the expected value must be built
        // with the same helper; a plain concatenation would not match.
        QCOMPARE(pdf.info("Title"), "Reçu — " + isolated("REC-270305-1430"));
        QVERIFY2(pdf.info("Page size").contains("(A4)"), qPrintable(pdf.info("Page size")));
        // Each font the probe lists must be a Noto Sans face and embedded in the file, so the page
        // does not depend on the fonts installed on the reader's machine.
        for (const PdfProbe::Font& font : pdf.fonts()) {
            QVERIFY2(font.name.startsWith("NotoSans"), qPrintable(font.name));
            QVERIFY(font.embedded);
        }
        const QString text = flat(pdf.text());
        // Labels and values are checked as one string, such as "Nom Awa Koné", which also proves
        // that the value follows its own label. On a failure the message carries the missing part
        // and the whole text.
        for (const QString& part :
             {u"TAVIK EVENT"_s,
              u"Gestion d'espaces événementiels"_s,
              u"REÇU"_s,
              u"N° REC-270305-1430"_s,
              u"Date : 05/03/2027"_s,
              u"Reçu de Awa Koné la somme de"_s,
              u"(Wave) au titre de l'objet précisé"_s,
              u"Nom Awa Koné"_s,
              u"Téléphone 0707070707"_s,
              u"N° pièce d'identité CI-0042"_s,
              u"Mode de paiement Wave"_s,
              u"Motif Acompte location salle Akwaba"_s,
              u"Fait à Abidjan, le 05/03/2027."_s,
              u"Le client"_s,
              u"Pour Tavik Event"_s,
              u"M. Yao"_s,
              u"Signé électroniquement"_s,
              u"Document authentique"_s,
              u"Scannez le QR ou vérifiez sur https://tavikplace.ci/verification/DOC-00001"_s,
              u"Code : DOC-00001"_s,
              u"Document généré par Tavik Event · Tavikplace — Côte d'Ivoire"_s})
            QVERIFY2(text.contains(part), qPrintable(part + "\n--- in ---\n" + text));
        // The comparison is case-sensitive, so the sentence with "l'objet précisé" does not trip
        // it. A receipt labels this field "Motif"; "Objet" belongs to the discharge.
        QVERIFY(!text.contains("Objet"));
        // The capitals are the heading of the photo section. The receipt has a document number but
        // no photo, so the number is printed without that heading.
        QVERIFY(!text.contains("PIÈCE D'IDENTITÉ"));
        // Order down the page: signatures, verification box, footer. The texts were found above,
        // so neither indexOf() can be -1 and make the comparison pass by accident.
        QVERIFY(text.indexOf("Pour Tavik Event") < text.indexOf("Document authentique"));
        QVERIFY(text.indexOf("Document authentique") < text.indexOf("Document généré par"));
        // The two signatures are the pictures of the page.
        QCOMPARE(pdf.images().size(), 2);
        // The QR code is not among the two pictures counted above, so it is decoded from a
        // rendered image of the page.
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdf.render(1, 200));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().text, "https://tavikplace.ci/verification/DOC-00001");
        // L is the lowest of the four QR error correction levels. It leaves the most room for
        // data, so the same address needs fewer modules.
        QCOMPARE(codes.first().level, "L");
    }

    // What the verification box shows, by what the backend answered.
    void verificationBox_data() {
        // The address decides whether the box is there at all; the code only adds its line inside
        // the box. That is why an address alone gives a box without "Code : ", while a code alone
        // gives nothing.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("codeLine");
        QTest::newRow("registered") << "DOC-7"
                                    << "http://127.0.0.1:8765/verification/DOC-7" << true << true;
        QTest::newRow("an address without code") << ""
                                                 << "https://tavikplace.ci/v/1" << true << false;
        QTest::newRow("not registered") << ""
                                        << "" << false << false;
        QTest::newRow("a code without address") << "DOC-8"
                                                << "" << false << false;
    }
    void verificationBox() {
        QFETCH(QString, code);
        QFETCH(QString, url);
        QFETCH(bool, box);
        QFETCH(bool, codeLine);
        DocumentData d = receipt();
        // An empty column means the field is absent, so it becomes nullopt and not an empty
        // string. Without this the rows would test a present but blank value.
        d.code = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        d.url = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        const PdfProbe pdf(TavikDocumentPdf::document(d).toPdf());
        const QString text = flat(pdf.text());
        QCOMPARE(text.contains("Document authentique"), box);
        QCOMPARE(text.contains("Code : "), codeLine);
        const QList<PdfProbe::Qr> codes = PdfProbe::decodeQr(pdf.render(1, 200));
        // The QR code comes and goes with the box: one code when it is shown, none otherwise.
        QCOMPARE(codes.size(), box ? 1 : 0);
        if (box)
            QCOMPARE(codes.first().text, url);
        // The footer does not depend on the verification data and must be there in each row.
        QVERIFY(text.contains("Document généré par Tavik Event"));
    }

    // A name or a place carrying its own direction controls (an override left
    // open, a stray closer) stays in its place: the sentence after it reads on.
    void directionControlsStayInTheirName_data() {
        // The helper adds the rows and the "marked" column that the test fetches. The base name is
        // Arabic, so a badly closed control would visibly reorder the French words around it.
        foreign_names::addDirectionControlRows(u"عائشة بنت علي"_s);
    }
    void directionControlsStayInTheirName() {
        QFETCH(QString, marked);
        // The same marked text is used as name and as place, because each stands in the middle of
        // a different sentence and can disturb what follows it there.
        DocumentData d = receipt();
        d.nom = marked;
        d.lieu = marked;
        const PdfProbe recu(TavikDocumentPdf::document(d).toPdf());
        // The first list holds words expected before the name, the second words expected after it.
        // An empty result means the name is in its place; otherwise the text says what went wrong.
        for (const QString& fault :
             {foreign_names::placeFault(recu, {u"Reçu"_s, u"de"_s}, marked, {u"la"_s, u"somme"_s, u"150"_s}),
              foreign_names::placeFault(recu, {u"Fait"_s, u"à"_s}, marked, {u"le"_s, u"05/03/2027"_s})})
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The same data is printed again as a discharge, whose sentence puts the name elsewhere:
        // after "soussigné(e)" and before "reconnais".
        d.type = DocType::decharge;
        const PdfProbe decharge(TavikDocumentPdf::document(d).toPdf());
        const QString fault =
            foreign_names::placeFault(decharge, {u"soussigné(e)"_s}, marked, {u"reconnais"_s, u"par"_s});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The opposite of receipt(): only the fields a discharge is given here are set, and each one
    // left out must also leave out its label, not print it with a blank value.
    void dischargeWithoutAmountNorSignatures() {
        DocumentData d;
        d.type = DocType::decharge;
        d.numero = "DEC-270305-1430";
        d.date = QDateTime(QDate(2027, 3, 5), QTime(0, 0));
        d.lieu = "Bouaké";
        d.nom = "Kouadio Yao";
        d.objet = "Clés de la salle";
        // Only the back of the identity document is given. One side is enough for the photo
        // section and its heading to appear.
        d.pieceVerso = jpeg({800, 500}, QColor(30, 120, 200));
        const PdfProbe pdf(TavikDocumentPdf::document(d).toPdf());
        QCOMPARE(pdf.info("Title"), "Décharge — " + isolated("DEC-270305-1430"));
        const QString text = flat(pdf.text());
        for (const QString& part :
             {u"DÉCHARGE"_s,
              u"Je soussigné(e) Kouadio Yao, reconnais par la présente avoir reçu / pris en charge ce qui "
              u"est décrit ci-dessous, et décharge Tavik Event de toute responsabilité à ce sujet."_s,
              u"Objet Clés de la salle"_s, u"Le déclarant"_s, u"PIÈCE D'IDENTITÉ"_s,
              u"Fait à Bouaké, le 05/03/2027."_s})
            QVERIFY2(text.contains(part), qPrintable(part + "\n--- in ---\n" + text));
        // The text itself is passed as the failure message, so the log names the label that should
        // not have been printed.
        for (const char* absent : {"Montant", "Mode de paiement", "Téléphone", "Signé électroniquement",
                                   "Motif", "Document authentique"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        // One photo frame, two blank signature lines ("Pour Tavik Event" alone on its line).
        QCOMPARE(pdf.images().size(), 1);
        // Both signatures are missing, so each of the two blocks prints its blank line with
        // "Signature". "Signé électroniquement" would not count here, and is checked as absent
        // above.
        QCOMPARE(text.count("Signature"), 2);
        // This reads the raw text, because flat() removes the line breaks the pattern needs. With
        // no `responsable` set, nothing may follow "Pour Tavik Event" on its line.
        QVERIFY(pdf.text().contains(QRegularExpression("Pour Tavik Event\\s*\\n")));
    }

    // A body too long for one page continues on the next; the box and footer end the last page.
    void longBodyContinues() {
        // Starting from receipt() keeps the code and address, so the last page has a verification
        // box to place after the long text.
        DocumentData d = receipt();
        QStringList paragraphs;
        for (int i = 1; i <= 90; ++i)
            paragraphs
                << u"Clause %1 : le matériel loué reste la propriété de l'organisation jusqu'au paiement complet."_s
                       .arg(i);
        d.type = DocType::decharge;
        // Ninety clauses, one per line, are more than a page can hold. The exact number of pages
        // is left open, since it depends on fonts and spacing.
        d.texte = paragraphs.join("\n");
        const PdfProbe pdf(TavikDocumentPdf::document(d).toPdf());
        QVERIFY(pdf.pages() >= 2);
        // Pages are numbered from 1. The " :" belongs to the check: "Clause 1" alone would also
        // match Clause 10 to Clause 19.
        QVERIFY(flat(pdf.text(1)).contains("Clause 1 :"));
        const QString last = flat(pdf.text(pdf.pages()));
        QVERIFY(last.contains("Clause 90 :"));
        QVERIFY(last.contains("Document authentique"));
        QVERIFY(last.contains("Document généré par Tavik Event"));
        // The QR code is looked for on the last page, where the box has to be once the text has
        // pushed it down.
        QCOMPARE(PdfProbe::decodeQr(pdf.render(pdf.pages(), 200)).size(), 1);
    }

    // The name is built from the document type and `numero`, not from the verification code, and
    // keeps its accent.
    void fileName() { QCOMPARE(TavikDocumentPdf::fileName(receipt()), "reçu_REC-270305-1430.pdf"); }
};

// The test class is declared in this source file, so its moc output has to be included after it
// for the slots to be found and linked.
QTEST_MAIN(TstTavikDocumentPdf)
#include "tst_tavik_document_pdf.moc"
