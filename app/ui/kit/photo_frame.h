#pragma once

#include <QPainterPath>
#include <QRectF>

class QColor;
class QImage;
class QPainter;
class QWidget;

// The rounded frame a form shows a photo in (a document's ID photos, an
// incident's photo): the widget's rect half a pixel in, with 12 px corners.
struct PhotoFrame {
    QRectF box;
    QPainterPath outline;
};

// Starts painting `widget`'s photo frame: antialiased, filled with `surface`.
PhotoFrame paintPhotoFrame(QPainter& p, const QWidget* widget, const QColor& surface);
// Draws `photo` into `target`, cut to the frame.
void drawInFrame(QPainter& p, const PhotoFrame& frame, const QImage& photo, const QRectF& target);
