#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

// The fonts shipped in the assets folder beside the application library:
// Noto Sans for text, Noto Color Emoji for the emoji in texts (a fallback of
// the text font: the application font names both) and the Material icon font,
// copied at build time under a family of the application's own, so that no
// system copy of "Material Icons" stands in for it.
class AppFonts {
public:
    static inline const QString kTextFamily = QStringLiteral("Noto Sans");
    static inline const QString kIconFamily = QStringLiteral("Tavik Icons");
    static inline const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
    // The text font with its emoji fallback, as the application sets it.
    static QFont textFont(int pixelSize);

    // The folder "quorvel_assets", found beside the library itself, else under
    // TAVIK_DATA_DIR, else in "data" beside the program. Empty when none exists.
    static QString assetsDir();

    // Registers every bundled font file once; returns the families registered.
    static QStringList load();
    // Registers only the faces screens draw with (the upright and bold text
    // faces and the icon face); load() adds the others later.
    static QStringList loadTextFaces();
};

// The glyph of a Material icon, to be drawn with materialIconFont.
QString materialIcon(char32_t codepoint);
QFont materialIconFont(int pixelSize);
// The icon drawn as a QIcon, for buttons and actions.
QIcon materialQIcon(char32_t codepoint, const QColor& color, int pixelSize = 24);
