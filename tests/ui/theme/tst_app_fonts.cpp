#include "ui/theme/app_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QtEndian>

namespace {

// The file the build copies the icon font from.
const QString kIconSource =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
constexpr char32_t kHome = 0xe88a;

QString bundledIconFile() {
    return QDir(AppFonts::assetsDir()).filePath(QStringLiteral("fonts/TavikIcons-Regular.ttf"));
}

// The tags of a TrueType file's tables, from its table directory.
QList<QByteArray> tableTags(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray font = file.readAll();
    const quint16 count = qFromBigEndian<quint16>(font.constData() + 4);
    QList<QByteArray> tags;
    for (quint16 i = 0; i < count; ++i)
        tags << font.mid(12 + 16 * qsizetype(i), 4);
    return tags;
}

} // namespace

class TstAppFonts : public QObject {
    Q_OBJECT

private slots:
    // The faces screens draw with come together, the icons' with the text's:
    // each registration drops the fonts Qt has opened.
    void screenFacesComeTogether() {
        const QStringList families = AppFonts::loadTextFaces();
        QVERIFY(families.contains(AppFonts::kTextFamily));
        QVERIFY(families.contains(AppFonts::kIconFamily));
    }

    // The icons come from the bundled copy, under a family no system font has.
    void iconsComeFromTheBundledCopy() {
        const QFont icons = materialIconFont(24);
        QCOMPARE(QFontInfo(icons).family(), AppFonts::kIconFamily);
        const QRawFont drawn = QRawFont::fromFont(icons);
        QCOMPARE(drawn.familyName(), AppFonts::kIconFamily);
        QVERIFY(drawn.supportsCharacter(kHome));
        QVERIFY(!QFile::exists(
            QDir(AppFonts::assetsDir()).filePath(QStringLiteral("fonts/MaterialIcons-Regular.ttf"))));
    }

    // The copy differs from its source by its names alone: every other table is
    // the same, bytes for bytes (the header but for its whole-file checksum).
    void bundledCopyKeepsEveryGlyph() {
        const QRawFont source(kIconSource, 24);
        const QRawFont copy(bundledIconFile(), 24);
        QVERIFY(source.isValid() && copy.isValid());
        QCOMPARE(copy.familyName(), AppFonts::kIconFamily);
        QCOMPARE(source.familyName(), QStringLiteral("Material Icons"));
        const QList<QByteArray> tags = tableTags(kIconSource);
        QVERIFY(tags.contains("glyf") && tags.contains("cmap"));
        QCOMPARE(tableTags(bundledIconFile()), tags);
        for (const QByteArray& tag : tags) {
            QByteArray a = source.fontTable(tag.constData());
            QByteArray b = copy.fontTable(tag.constData());
            if (tag == "name") {
                QVERIFY(a != b);
                continue;
            }
            if (tag == "head") {
                a.replace(8, 4, QByteArray(4, '\0'));
                b.replace(8, 4, QByteArray(4, '\0'));
            }
            QVERIFY2(a == b, tag.constData());
        }
        const QList<quint32> glyphs = copy.glyphIndexesForString(materialIcon(kHome));
        QCOMPARE(glyphs, source.glyphIndexesForString(materialIcon(kHome)));
        QCOMPARE(copy.pathForGlyph(glyphs.value(0)), source.pathForGlyph(glyphs.value(0)));
    }
};

QTEST_MAIN(TstAppFonts)
#include "tst_app_fonts.moc"
