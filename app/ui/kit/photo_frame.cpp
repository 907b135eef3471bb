/*
 * Fills a rounded frame, then draws photos clipped to the outline that step returned.
 */
#include "ui/kit/photo_frame.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

PhotoFrame paintPhotoFrame(QPainter& p, const QWidget* widget, const QColor& surface) {
    p.setRenderHint(QPainter::Antialiasing);
    // A 100 by 80 widget gives a 99 by 79 box.
    PhotoFrame frame{QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), {}};
    frame.outline.addRoundedRect(frame.box, 12, 12);
    p.fillPath(frame.outline, surface);
    return frame;
}

void drawInFrame(QPainter& p, const PhotoFrame& frame, const QImage& photo, const QRectF& target) {
    // restore() drops the clip, so later painting is not cut.
    p.save();
    p.setClipPath(frame.outline);
    p.drawImage(target, photo);
    p.restore();
}
