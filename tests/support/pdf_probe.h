#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

// Reads a PDF with an independent reader (poppler's command-line tools), the
// way a customer's viewer would, and decodes QR codes with ZXing.
//
//   const PdfProbe pdf(bytes);
//   QCOMPARE(pdf.info("Page size"), "595.276 x 841.89 pts (A4)");
//   QVERIFY(pdf.text().contains("FACTURE"));
class PdfProbe {
public:
    explicit PdfProbe(const QByteArray& pdf);

    // The text of every page, or of page `page` (from 1), laid out as on paper.
    QString text(int page = 0) const;
    // Whether a reader's search finds `text` in the document: spaces and
    // direction marks left out, and Arabic letter forms and ligatures read as
    // the letters they stand for (NFKC), on both sides.
    bool finds(const QString& text) const;
    // One field of pdfinfo ("Pages", "Title", "Page size", ...).
    QString info(const QString& field) const;
    int pages() const;
    // The words of page `page` (from 1) with their boxes in points, top down,
    // as pdftotext -bbox reads them.
    struct Word {
        QString text;
        QRectF box;
    };
    QList<Word> words(int page) const;
    // Whether `texts` stand on one line of page `page` in the order given from
    // left to right, each read as a reader's search reads it (as finds() does;
    // a word of Arabic, which runs right to left, with its letters in the order
    // they are drawn). Empty when they do; otherwise the lines that hold the
    // first of them, to tell what is wrong.
    QString lineOrderFault(int page, const QStringList& texts) const;
    // pdffonts: one entry per font, its name without the subset tag, and
    // whether it is embedded.
    struct Font {
        QString name;
        bool embedded;
    };
    QList<Font> fonts() const;
    // pdfimages -list: width and height of each picture.
    QList<QSize> images() const;
    // The page rendered by pdftoppm at `dpi`.
    QImage render(int page, int dpi = 150) const;

    // The QR codes ZXing finds in a picture: their text and error-correction
    // level ("L", "M", "Q", "H").
    struct Qr {
        QString text;
        QString level;
    };
    static QList<Qr> decodeQr(const QImage& image);

private:
    QString run(const QString& program, QStringList arguments) const;

    QString m_path;
    QByteArray m_pdf;
};
