// Turns lines of text into glyph outlines in a C++ source file, so that the
// application can draw them before it has read any font (ui/theme/text_outline.h).
// Usage: text_outlines <font file> <output.cpp> <header to include> <namespace> <name>=<text>...
// The text is shaped with the font's kerning; outlines and metrics are taken at
// the font's design size, with hinting off.
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr qreal kSize = 1000;

int fail(const QString& message) {
    std::fprintf(stderr, "text_outlines: %s\n", qPrintable(message));
    return 1;
}

QString number(qreal v) {
    return QString::number(v, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6)
        return fail(QStringLiteral("usage: <font file> <output.cpp> <header> <namespace> <name>=<text>..."));
    const QString fontFile = args[1];

    const QRawFont raw(fontFile, kSize, QFont::PreferNoHinting);
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (!raw.isValid() || id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
        return fail(QStringLiteral("cannot read the font %1").arg(fontFile));
    QFont font(QFontDatabase::applicationFontFamilies(id).first());
    font.setWeight(QFont::Weight(raw.weight()));
    font.setStyle(raw.style());
    font.setPixelSize(int(kSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF metrics(font);

    QString out;
    QTextStream s(&out);
    s << "// Made by tools/text_outlines from " << QFileInfo(fontFile).fileName() << ": do not edit.\n"
      << "#include \"" << args[3] << "\"\n\nnamespace " << args[4] << " {\n";
    for (const QString& entry : args.mid(5)) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq <= 0)
            return fail(QStringLiteral("expected <name>=<text>, got %1").arg(entry));
        const QString name = entry.left(eq);
        const QString text = entry.mid(eq + 1);
        QPainterPath path;
        path.addText(QPointF(0, 0), font, text);
        s << "\nnamespace {\n// \"" << text << "\"\nconst OutlineElement " << name << "Elements[] = {\n";
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            s << "    {" << int(e.type) << ", " << number(e.x) << "f, " << number(e.y) << "f},\n";
        }
        s << "};\n} // namespace\n\nconst TextOutline " << name << "{" << name << "Elements, "
          << path.elementCount() << ", " << number(kSize) << ", " << number(metrics.horizontalAdvance(text))
          << ", " << number(metrics.ascent()) << ", " << number(metrics.descent()) << "};\n";
    }
    s << "\n} // namespace " << args[4] << "\n";
    s.flush();

    QFile file(args[2]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.toUtf8()) != out.toUtf8().size())
        return fail(QStringLiteral("cannot write %1").arg(args[2]));
    return 0;
}
