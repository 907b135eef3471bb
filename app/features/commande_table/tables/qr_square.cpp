/*
 * Encodes the link once, in the constructor, and scales that stored one-pixel-per-module image at
 * each paint.
 */
#include "features/commande_table/tables/qr_square.h"

#include "ui/documents/qr_code.h"

#include <QPainter>

QrSquare::QrSquare(const QString& url, int side, QWidget* parent) : QWidget(parent), m_code(codeImage(url)) {
    setFixedSize(side, side);
}

QImage QrSquare::codeImage(const QString& url) {
    if (url.isEmpty())
        return {};
    try {
        return QrCode::encode(url.toUtf8(), QrCode::Level::L).image(1, 0);
    } catch (...) {
        // A link the encoder refuses ends like an empty one, as a null image that paintEvent
        // leaves blank.
        return {};
    }
}

void QrSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 14, 14);
    if (m_code.isNull())
        return;
    // A 10-pixel white margin around whole-pixel modules.
    const int module = std::max(1, (width() - 20) / m_code.width());
    // A 200-pixel square and a 29-module symbol give 180 / 29 = 6 pixels per module: 174 drawn, 13
    // left on each side.
    const int drawn = module * m_code.width();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect((width() - drawn) / 2, (height() - drawn) / 2, drawn, drawn), m_code);
}
