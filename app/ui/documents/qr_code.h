#pragma once

#include "ui/documents/document_blocks.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

#include <optional>

class QPainter;
class QRectF;

// A QR code symbol made by libqrencode: the modules of the smallest version
// that holds the data at the chosen error-correction level (L 7 %, M 15 %,
// Q 25 %, H 30 % of the symbol restorable).
class QrCode {
public:
    enum class Level { L, M, Q, H };

    // Encodes the bytes (UTF-8 for texts) in byte mode. Throws
    // DocumentException when they do not fit in a symbol.
    static QrCode encode(const QByteArray& data, Level level);
    // The same, or nothing when the bytes do not fit: for a stored text that
    // a screen draws and must survive.
    static std::optional<QrCode> encodeIfFits(const QByteArray& data, Level level);

    int size() const { return m_size; } // modules per side
    int version() const { return m_version; }
    bool isDark(int x, int y) const { return m_modules[y * m_size + x]; }

    // Draws the modules as filled squares, scaled to `target` (a square),
    // without the quiet zone: the caller leaves white around it.
    void paint(QPainter& painter, const QRectF& target, const QColor& dark = Qt::black) const;
    // The symbol as a picture for a screen: `modulePixels` per module and a
    // white quiet zone of `quietModules` around it.
    QImage image(int modulePixels, int quietModules = 4) const;

private:
    int m_size = 0;
    int m_version = 0;
    QList<bool> m_modules;
};

namespace doc {
// A square QR code block `points` wide, drawn as vectors.
BlockPtr qrCode(const QrCode& code, qreal points, const QColor& dark = Qt::black);
} // namespace doc
