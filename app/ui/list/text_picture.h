#pragma once

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

// `text` on one line, centred in a picture as wide as its advance and as high as
// the font's line, for a screen of density `ratio`. RowCanvas::pictureOf keeps
// these; tools/emoji_pictures draws the till's category emoji with it at build
// time, so that both make the same pixels.
inline QPixmap textPicture(const QString& text, const QFont& font, const QColor& color, qreal ratio) {
    const QFontMetrics metrics(font);
    const QSize size(std::max(1, metrics.horizontalAdvance(text)), metrics.height());
    QPixmap drawn(size * ratio);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(QPoint(), size), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.end();
    return drawn;
}
