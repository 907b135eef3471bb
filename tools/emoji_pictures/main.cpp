// Draws short emoji texts into pictures and writes them to a C++ source file, so
// that the application shows them without reading the emoji font's bitmaps (each
// a PNG that the font engine decodes and scales several times per text).
// Usage: emoji_pictures <output.cpp> <header to include> <pixel size> <ratio,...> <font file,...> <text>...
// A text is drawn as RowCanvas::pictureOf draws it (textPicture), in the fonts'
// families in the order given, at normal weight. A text whose drawing follows the
// pen's colour (a glyph of a plain font) is left out: the application draws it itself.
#include "ui/list/text_picture.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "emoji_pictures: %s\n", qPrintable(message));
    return 1;
}

QImage draw(const QString& text, const QFont& font, const QColor& color, int ratio) {
    return textPicture(text, font, color, ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The bytes as a string literal of octal escapes, which never run into the next character.
void writeBytes(QTextStream& s, const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0)
            s << (i ? "\"\n        \"" : "\"");
        s << '\\' << QString::number(uchar(bytes[i]), 8).rightJustified(3, u'0');
    }
    s << '"';
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 7)
        return fail(QStringLiteral(
            "usage: <output.cpp> <header> <pixel size> <ratio,...> <font file,...> <text>..."));
    const int pixelSize = args[3].toInt();
    QList<int> ratios;
    for (const QString& r : args[4].split(u','))
        ratios << r.toInt();
    QStringList families;
    for (const QString& file : args[5].split(u',')) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
            return fail(QStringLiteral("cannot read the font %1").arg(file));
        families << QFontDatabase::applicationFontFamilies(id).first();
    }
    if (pixelSize <= 0 || ratios.contains(0))
        return fail(QStringLiteral("bad pixel size or ratios"));
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);

    QString out;
    QTextStream s(&out);
    s << "// Made by tools/emoji_pictures: do not edit.\n"
      << "#include \"" << args[2] << "\"\n\nnamespace emoji_pictures {\n\n"
      << "const char* const kFamilies = \"" << families.join(u',') << "\";\n"
      << "const int kPixelSize = " << pixelSize << ";\n\nconst Picture kPictures[] = {\n";
    for (const QString& text : args.mid(6)) {
        for (int ratio : ratios) {
            const QImage dark = draw(text, font, Qt::black, ratio);
            if (dark != draw(text, font, Qt::white, ratio))
                continue;
            s << "    {u\"";
            for (char32_t c : text.toUcs4())
                s << "\\U" << QString::number(uint(c), 16).rightJustified(8, u'0');
            s << "\", " << ratio << ", " << dark.width() << ", " << dark.height() << ",\n        ";
            const QByteArray packed =
                qCompress(QByteArray(reinterpret_cast<const char*>(dark.constBits()), dark.sizeInBytes()), 9);
            writeBytes(s, packed);
            s << ",\n        " << packed.size() << "},\n";
        }
    }
    s << "    {nullptr, 0, 0, 0, nullptr, 0},\n};\n\n} // namespace emoji_pictures\n";
    s.flush();

    QFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.toUtf8()) != out.toUtf8().size())
        return fail(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}
