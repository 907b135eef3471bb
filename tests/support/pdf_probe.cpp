/*
 * Saves a PDF to a temporary file and learns what it holds by running the pdftotext, pdfinfo,
 * pdffonts, pdfimages and pdftoppm command-line tools, which must be installed. Each query starts
 * a new process, waits for it and parses its output; nothing is cached, so repeated calls cost a
 * run each. A tool that fails throws std::runtime_error rather than giving an empty answer. QR
 * decoding stands apart: it takes an image, for example one that render() returned.
 */
#include "support/pdf_probe.h"

#include "platform/scanner/zxing_read.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <stdexcept>

namespace {

// A text as a reader's search reads it: spaces and direction marks left out,
// Arabic letter forms and ligatures read as the letters they stand for.
QString searchable(const QString& text) {
    static const QRegularExpression ignored(
        QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    // Normalizing comes first because it turns a no-break space into an ordinary one, which the
    // pattern then removes: "1 000" reads as "1000" with either space.
    return text.normalized(QString::NormalizationForm_KC).remove(ignored);
}

} // namespace

PdfProbe::PdfProbe(const QByteArray& pdf) : m_pdf(pdf) {
    // One directory serves the whole process and is deleted at its end; the counter gives each
    // probe its own file, so two documents can be compared side by side.
    static QTemporaryDir dir;
    static int counter = 0;
    m_path = dir.filePath(QStringLiteral("probe_%1.pdf").arg(++counter));
    QFile file(m_path);
    // A short write counts as a failure. The file is closed when the constructor returns, which
    // flushes it before any tool opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write the PDF to read it back");
}

QString PdfProbe::run(const QString& program, QStringList arguments) const {
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also ends here, because waitForFinished() returns false for
    // it, as it does after 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error(program.toStdString() + " did not finish");
    if (process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfProbe::text(int page) const {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Zero or less reads the whole document; otherwise the same number as first and last page
    // limits the output to that page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The final "-" sends the text to standard output, where run() collects it.
    args << m_path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

bool PdfProbe::finds(const QString& text) const {
    // Line breaks are dropped on both sides, so a name wrapped over two lines is still found. An
    // empty text is found in any document.
    return searchable(this->text()).contains(searchable(text));
}

QString PdfProbe::info(const QString& field) const {
    const QString out =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), m_path});
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // The colon makes the match exact: asking for "Page" does not pick up the "Pages:" line.
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

int PdfProbe::pages() const {
    // Gives 0 when pdfinfo prints no such line, since an empty string converts to 0.
    return info(QStringLiteral("Pages")).toInt();
}

QList<PdfProbe::Word> PdfProbe::words(int page) const {
    const QString number = QString::number(page);
    const QString out =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
             number, QStringLiteral("-l"), number, m_path, QStringLiteral("-")});
    // Coordinates are in points from the top left of the page, y growing downwards. The text can
    // be matched up to the next "<" because the tool escapes that character inside words.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        // "&amp;" is replaced last: a word written "&amp;lt;" must come out as "&lt;", not as "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Succeeds as soon as a single line holds all of `texts` from left to right without overlap; other
// text may stand between them.
QString PdfProbe::lineOrderFault(int page, const QStringList& texts) const {
    // The words by line: a word belongs to the line whose middle it spans.
    QList<QList<Word>> lines;
    // Each word is compared with the first word of a line. If that one spans 100 to 112, its
    // middle is 106: a word from 103 to 110 joins the line, one from 106 to 118 starts another.
    for (const Word& word : words(page)) {
        auto line = std::find_if(lines.begin(), lines.end(), [&word](const QList<Word>& l) {
            const qreal middle = l.first().box.center().y();
            return word.box.top() < middle && middle < word.box.bottom();
        });
        if (line == lines.end())
            lines.append({word});
        else
            line->append(word);
    }
    QStringList seen;
    for (QList<Word>& line : lines) {
        std::sort(line.begin(), line.end(),
                  [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        // The line as it reads from left to right. A reader gives right-to-left
        // glyphs one by one in the order they are drawn: a word of Arabic shows
        // there with its letters reversed.
        QString read;
        QStringList shown;
        for (const Word& w : std::as_const(line)) {
            read += searchable(w.text);
            shown << w.text;
        }
        qsizetype at = 0;
        qsizetype found = 0;
        for (; found < texts.size(); ++found) {
            const QString text = searchable(texts[found]);
            QString reversed = text;
            std::reverse(reversed.begin(), reversed.end());
            // The nearer of the two spellings is taken, so that `at` skips as little as possible.
            // With "Nomcba12" and the texts "Nom", "abc": "Nom" moves `at` to 3, "abc" is only
            // found reversed at 3, and `at` becomes 6.
            qsizetype next = read.indexOf(text, at);
            const qsizetype backwards = read.indexOf(reversed, at);
            if (next < 0 || (backwards >= 0 && backwards < next))
                next = backwards;
            if (next < 0)
                break;
            at = next + text.size();
        }
        if (found == texts.size())
            return {};
        // Only lines that hold at least the first text are quoted in the failure, which keeps
        // unrelated lines out of it.
        if (found > 0)
            seen << shown.join(QLatin1Char(' '));
    }
    return seen.isEmpty() ? QStringLiteral("no line holds \"%1\"").arg(texts.value(0))
                          : QStringLiteral("lines read left to right: ") + seen.join(QStringLiteral(" | "));
}

QList<PdfProbe::Font> PdfProbe::fonts() const {
    const QStringList lines =
        run(QStringLiteral("pdffonts"), {m_path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<Font> fonts;
    // name, type (one or two words), encoding, emb, sub, uni, object ID
    static const QRegularExpression row(
        QStringLiteral("^(\\S+)\\s+.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    // The first two lines are the column titles and the rule under them. The pattern is anchored
    // on the line's end, so a type of two words does not shift the yes/no columns; the first of
    // these, "emb", says whether the font is embedded.
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        QString name = m.captured(1);
        // Drops the tag of a subset font: "ABCDEF+NotoSans" becomes "NotoSans".
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        fonts.append({name, m.captured(2) == QLatin1String("yes")});
    }
    return fonts;
}

QList<QSize> PdfProbe::images() const {
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<QSize> sizes;
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        // The columns start with page, number, type, width and height. Transparency masks are
        // listed as "smask" and left out, so a picture with a mask counts once.
        if (cols.size() > 4 && cols[2] == QLatin1String("image"))
            sizes.append(QSize(cols[3].toInt(), cols[4].toInt()));
    }
    return sizes;
}

QImage PdfProbe::render(int page, int dpi) const {
    QTemporaryDir out;
    const QString prefix = QDir(out.path()).filePath(QStringLiteral("page"));
    // With -singlefile the output is exactly the prefix plus ".png", with no page number to work
    // out.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), m_path, prefix});
    // The image is loaded before `out` deletes its directory; it is null if the file cannot be
    // read.
    return QImage(prefix + QStringLiteral(".png"));
}

QList<PdfProbe::Qr> PdfProbe::decodeQr(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only borrows the pixels, so `grey` must outlive it. The row length is passed
    // because QImage pads rows to 4 bytes: 101 pixels take 104.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // A slower, more thorough search, for codes that are small or hard to make out on a rendered
    // page.
    hints.setTryHarder(true);
    QList<Qr> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            codes.append({QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())});
    return codes;
}
