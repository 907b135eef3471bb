/*
 * Crops pictures to fill a given size, and builds round pixmaps on top of that crop.
 */
#include "ui/widgets/cover_image.h"

#include <QPainter>
#include <QPainterPath>

QImage coverImage(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty())
        return {};
    // To cover 100x100, a 400x200 image becomes 200x100 and is then copied from x = 50.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                       size.width(), size.height());
}

QPixmap discPixmap(const QImage& image, int diameter, qreal ratio) {
    // Physical pixels: a diameter of 40 at ratio 1.5 gives a side of 60.
    const int side = qRound(diameter * ratio);
    QPixmap disc(side, side);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(clip);
    p.drawImage(0, 0, coverImage(image, {side, side}));
    p.end();
    // Set after painting, so that the drawing above works in physical pixels.
    disc.setDevicePixelRatio(ratio);
    return disc;
}
