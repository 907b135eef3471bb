#include "ui/documents/document_fonts.h"

#include "platform/direction_control.h"
#include "ui/documents/document_error.h"
#include "ui/theme/app_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <utility>

namespace document_fonts {

namespace {

struct FaceInfo {
    QString file;
    QString family;
    bool bold;
    bool italic;
};

FaceInfo info(DocFace face) {
    static const QString noto = QStringLiteral("Noto Sans");
    static const QString liberation = QStringLiteral("Liberation Sans");
    switch (face) {
    case DocFace::NotoRegular:
        return {QStringLiteral("NotoSans-Regular.ttf"), noto, false, false};
    case DocFace::NotoBold:
        return {QStringLiteral("NotoSans-Bold.ttf"), noto, true, false};
    case DocFace::NotoItalic:
        return {QStringLiteral("NotoSans-Italic.ttf"), noto, false, true};
    case DocFace::Helvetica:
        return {QStringLiteral("LiberationSans-Regular.ttf"), liberation, false, false};
    case DocFace::HelveticaBold:
        return {QStringLiteral("LiberationSans-Bold.ttf"), liberation, true, false};
    case DocFace::HelveticaOblique:
        return {QStringLiteral("LiberationSans-Italic.ttf"), liberation, false, true};
    }
    return {};
}

// Files registered by this process, so each is read once.
QHash<QString, bool>& registered() {
    static QHash<QString, bool> files;
    return files;
}

// Faces of the assets' fallback folder, tried in this order after the
// document's own; the emoji face lies among the application's fonts.
const QStringList& fallbackFamilies() {
    static const QStringList families{
        QStringLiteral("Noto Sans Arabic"), AppFonts::kEmojiFamily, QStringLiteral("Noto Sans Symbols"),
        QStringLiteral("Noto Sans Symbols2"), QStringLiteral("Droid Sans Fallback")};
    return families;
}

// Registers the fallback faces once. A file missing leaves its characters to
// whatever the system has.
void registerFallbacks() {
    static bool done = false;
    if (std::exchange(done, true))
        return;
    const QString dir = AppFonts::assetsDir();
    if (dir.isEmpty())
        return;
    const QDir fonts(QDir(dir).filePath(QStringLiteral("fonts")));
    const QDir fallback(fonts.filePath(QStringLiteral("fallback")));
    QStringList paths{fonts.filePath(QStringLiteral("NotoColorEmoji.ttf"))};
    for (const QString& file : fallback.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        paths << fallback.filePath(file);
    for (const QString& path : paths) {
        const QString file = QFileInfo(path).fileName();
        if (!registered().value(file) && QFontDatabase::addApplicationFont(path) >= 0)
            registered().insert(file, true);
    }
}

// The face's own glyphs, to tell which characters it lacks.
const QRawFont& coverage(DocFace face) {
    static QHash<int, QRawFont> fonts;
    auto found = fonts.find(static_cast<int>(face));
    if (found == fonts.end())
        found = fonts.insert(static_cast<int>(face), QRawFont::fromFont(font(face, 12)));
    return *found;
}

// Printable ASCII and Latin-1, which every document face has.
bool isPlainLatin(char16_t c) {
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff) || c == u'\n' || c == u'\t';
}

// Characters the layout handles itself, drawn by no face: the direction
// controls around a name steer its order and need no fallback face.
bool isLayoutOnly(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
           category == QChar::Other_Control || (c < 0x10000 && isDirectionControl(QChar(char16_t(c))));
}

// Marks, joiners and variation selectors belong with the character before.
bool joinsPrevious(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || category == QChar::Other_Format;
}

} // namespace

QString fileName(DocFace face) {
    return info(face).file;
}

void require(const QList<DocFace>& faces) {
    for (const DocFace face : faces) {
        const QString file = info(face).file;
        if (registered().value(file))
            continue;
        const QString dir = AppFonts::assetsDir();
        const QString path = dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("fonts/") + file);
        if (path.isEmpty() || !QFileInfo::exists(path))
            throw DocumentException(QStringLiteral("Police introuvable : %1").arg(file));
        if (QFontDatabase::addApplicationFont(path) < 0)
            throw DocumentException(QStringLiteral("Police illisible : %1").arg(file));
        registered().insert(file, true);
    }
}

QFont font(DocFace face, qreal points) {
    const FaceInfo f = info(face);
    QFont font(f.family);
    font.setPointSizeF(points);
    font.setWeight(f.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(f.italic);
    // No shaping beyond what the script needs: no ligature, so a viewer
    // finds and copies "fi" as two letters.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline | QFont::PreferNoShaping));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace document_fonts

namespace document_fonts {

QList<Stretch> missing(DocFace face, QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && isPlainLatin(text[i].unicode()))
        ++i;
    if (i == text.size())
        return {};
    const QRawFont& own = coverage(face);
    if (!own.isValid())
        return {};
    QList<Stretch> stretches;
    qsizetype previous = i > 0 ? i - 1 : -1; // where the character before starts
    while (i < text.size()) {
        const qsizetype at = i;
        char32_t c = text[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i++].unicode());
        const bool open = !stretches.isEmpty() && stretches.last().end == at;
        const bool lacked = !(c < 0x10000 && isPlainLatin(static_cast<char16_t>(c))) && !isLayoutOnly(c) &&
                            !own.supportsCharacter(c);
        if (open && (lacked || joinsPrevious(c)))
            stretches.last().end = i;
        else if (lacked)
            // A mark the face lacks is drawn with its base letter.
            stretches.append({joinsPrevious(c) && previous >= 0 ? previous : at, i});
        previous = at;
    }
    return stretches;
}

QFont fallbackFont(DocFace face, qreal points) {
    registerFallbacks();
    QFont fallback = font(face, points);
    fallback.setFamilies(QStringList{info(face).family} + fallbackFamilies());
    fallback.setStyleStrategy(QFont::PreferOutline);
    return fallback;
}

bool isColour(const QRawFont& font) {
    static QHash<QString, bool> colour;
    const QString key = font.familyName() + QLatin1Char('/') + font.styleName();
    auto found = colour.constFind(key);
    if (found == colour.cend())
        found = colour.insert(key, !font.fontTable("CBLC").isEmpty());
    return *found;
}

QImage colourGlyph(const QRawFont& font, quint32 glyph) {
    // Near the size the emoji face's bitmaps are made at (109 pixels).
    constexpr qreal kPixels = 128;
    static QHash<QString, QHash<quint32, QImage>> pictures;
    QHash<quint32, QImage>& drawn = pictures[font.familyName() + QLatin1Char('/') + font.styleName()];
    if (const auto found = drawn.constFind(glyph); found != drawn.cend())
        return *found;
    QRawFont sized = font;
    sized.setPixelSize(kPixels);
    const qreal advance = sized.advancesForGlyphIndexes({glyph}).value(0).x();
    const QSize size(static_cast<int>(std::ceil(advance)),
                     static_cast<int>(std::ceil(sized.ascent() + sized.descent())));
    QImage picture;
    if (!size.isEmpty()) {
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QGlyphRun run;
        run.setRawFont(sized);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, sized.ascent())});
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawGlyphRun(QPointF(), run);
    }
    drawn.insert(glyph, picture);
    return picture;
}

} // namespace document_fonts
