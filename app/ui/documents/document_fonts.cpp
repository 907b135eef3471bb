#include "ui/documents/document_fonts.h"

#include "ui/documents/document_error.h"
#include "ui/theme/app_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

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
