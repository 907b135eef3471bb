/*
 * Turns bytes into a QR symbol through libqrencode and draws it as vector shapes. encodeIfFits
 * copies the library's modules into a row-by-row list of booleans, and encode wraps it to throw
 * instead of returning nothing. Screens and documents share one drawing routine, paint, which
 * image calls on a white picture and doc::qrCode calls inside a page block.
 */
#include "ui/documents/qr_code.h"

#include "ui/documents/document_error.h"

#include <QPainter>
#include <QPainterPath>
#include <qrencode.h>

std::optional<QrCode> QrCode::encodeIfFits(const QByteArray& data, Level level) {
    QRecLevel ec = QR_ECLEVEL_M;
    switch (level) {
    case Level::L:
        ec = QR_ECLEVEL_L;
        break;
    case Level::M:
        ec = QR_ECLEVEL_M;
        break;
    case Level::Q:
        ec = QR_ECLEVEL_Q;
        break;
    case Level::H:
        ec = QR_ECLEVEL_H;
        break;
    }
    QRcode* symbol = QRcode_encodeData(static_cast<int>(data.size()),
                                       reinterpret_cast<const unsigned char*>(data.constData()), 0, ec);
    if (!symbol)
        return std::nullopt;
    QrCode code;
    code.m_size = symbol->width;
    code.m_version = symbol->version;
    // One entry per module, in the order isDark reads: in a symbol 21 wide, column 3 of row 2 is
    // entry 2 * 21 + 3 = 45.
    code.m_modules.resize(static_cast<qsizetype>(symbol->width) * symbol->width);
    for (qsizetype i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = (symbol->data[i] & 1) != 0; // bit 0: dark module
    // The symbol belongs to the caller of the library, so it is freed once its modules are copied.
    QRcode_free(symbol);
    return code;
}

QrCode QrCode::encode(const QByteArray& data, Level level) {
    if (std::optional<QrCode> code = encodeIfFits(data, level))
        return *std::move(code);
    throw DocumentException(
        QStringLiteral("Code QR impossible : données trop longues (%1 octets)").arg(data.size()));
}

void QrCode::paint(QPainter& painter, const QRectF& target, const QColor& dark) const {
    // A default-constructed code has no modules, and the division below needs a size above zero.
    if (m_size == 0)
        return;
    // The shorter side decides the scale, so modules stay square; in a target that is not square
    // the symbol keeps to the top left.
    const qreal module = std::min(target.width(), target.height()) / m_size;
    // One path of horizontal runs, filled at once: fewer shapes, and no seam
    // where two runs meet.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < m_size; ++y) {
        int x = 0;
        while (x < m_size) {
            if (!isDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_size && isDark(x, y))
                ++x;
            path.addRect(QRectF(target.left() + start * module, target.top() + y * module,
                                (x - start) * module, module));
        }
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawPath(path);
    painter.restore();
}

QImage QrCode::image(int modulePixels, int quietModules) const {
    // With 21 modules, 4 pixels each and a quiet zone of 4, the side is (21 + 8) * 4 = 116, the
    // symbol starts at 16 and spans 84, so each module covers whole pixels.
    const int side = (m_size + 2 * quietModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const qreal offset = quietModules * modulePixels;
    paint(painter, QRectF(offset, offset, m_size * modulePixels, m_size * modulePixels));
    return image;
}

namespace doc {

BlockPtr qrCode(const QrCode& code, qreal points, const QColor& dark) {
    // The block holds its own copy of the code, so it can be painted after the caller's is gone.
    return figure(points, points, [code, dark](QPainter& painter, const QRectF& rect) {
        code.paint(painter, QRectF(rect.topLeft(), QSizeF(rect.height(), rect.height())), dark);
    });
}

} // namespace doc
