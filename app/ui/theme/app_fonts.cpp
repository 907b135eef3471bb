#include "ui/theme/app_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <functional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

void libraryAnchor() {}

// The folder holding this library, whatever program loaded it.
QString libraryDir() {
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&libraryAnchor), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n == MAX_PATH)
        return {};
    return QFileInfo(QString::fromWCharArray(path, static_cast<int>(n))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryAnchor), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

// The bundled files registered so far, and the families they brought.
struct Registered {
    QSet<QString> files;
    QStringList families;
};

Registered& registered() {
    static Registered state;
    return state;
}

constexpr char32_t kSampleIcon = 0xe88a; // "home"

// A process's first text and icon open their font files and look up the text
// family's fallbacks among every installed font; done once the event loop turns
// after the faces are registered (and load() has added its own, which would
// drop the fonts opened), before a screen is asked for.
void openFacesSoon() {
    static bool scheduled = false;
    if (std::exchange(scheduled, true))
        return;
    QTimer::singleShot(0, qApp, [] {
        QFont bold = AppFonts::textFont(13);
        bold.setBold(true);
        for (const QFont& font : {AppFonts::textFont(13), bold})
            (void)QFontMetrics(font).horizontalAdvance(QStringLiteral("Aa \U0001F3AB"));
        (void)QFontMetrics(materialIconFont(24)).horizontalAdvance(materialIcon(kSampleIcon));
    });
}

// Registers the bundled files that `wanted` accepts and that are not yet
// registered. Fonts can only be registered once a GUI application exists.
QStringList registerFonts(const std::function<bool(const QString&)>& wanted) {
    Registered& state = registered();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return state.families;
    static const QString dir = AppFonts::assetsDir();
    if (dir.isEmpty())
        return state.families;
    const QDir fonts(QDir(dir).filePath(QStringLiteral("fonts")));
    static const QStringList files =
        fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (state.files.contains(file) || !wanted(file))
            continue;
        // The database keeps one face per family and style, the last registered:
        // the system's fonts are read first, so that a bundled face takes the
        // place of a system copy of its family (which may be another version).
        if (state.files.isEmpty())
            (void)QFontDatabase::styles(AppFonts::kTextFamily);
        state.files.insert(file);
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        if (id < 0)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!state.families.contains(family))
                state.families << family;
    }
    return state.families;
}

} // namespace

QString AppFonts::assetsDir() {
    QStringList candidates{libraryDir(), qEnvironmentVariable("TAVIK_DATA_DIR")};
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    for (const QString& dir : candidates) {
        if (dir.isEmpty())
            continue;
        const QString assets = QDir(dir).filePath(QStringLiteral("quorvel_assets"));
        if (QFileInfo(assets).isDir())
            return assets;
    }
    return {};
}

QStringList AppFonts::load() {
    return registerFonts([](const QString&) { return true; });
}

QFont AppFonts::textFont(int pixelSize) {
    QFont font(kTextFamily);
    // A glyph missing from Noto Sans (🎫, 🌙, 👤 …) comes from the emoji font.
    font.setFamilies({kTextFamily, kEmojiFamily});
    font.setPixelSize(pixelSize);
    return font;
}

QStringList AppFonts::loadTextFaces() {
    // Each file costs a parse of the whole font: the other faces wait for load().
    // Registering clears Qt's font cache, so the three come at once, before any
    // screen has drawn with them.
    const QStringList families = registerFonts([](const QString& file) {
        return file == QLatin1String("NotoSans-Regular.ttf") || file == QLatin1String("NotoSans-Bold.ttf") ||
               file == QLatin1String("TavikIcons-Regular.ttf");
    });
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        openFacesSoon();
    return families;
}

QString materialIcon(char32_t codepoint) {
    return QString::fromUcs4(&codepoint, 1);
}

QFont materialIconFont(int pixelSize) {
    // Not the faces load() adds after the application's first frame (the PDF
    // faces, italics, emoji): each file registered costs a parse of the whole font.
    AppFonts::loadTextFaces();
    QFont font(AppFonts::kIconFamily);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon materialQIcon(char32_t codepoint, const QColor& color, int pixelSize) {
    // Drawn at twice the size so that it stays sharp on high-density screens.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(materialIconFont(pixelSize * 2));
        painter.setPen(color);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, materialIcon(codepoint));
    }
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}
