#pragma once

#include <QImage>
#include <QPixmap>

// `image` scaled to cover `size`, centred, the overflow cut.
QImage coverImage(const QImage& image, QSize size);
// `image` covering a disc of `diameter` logical pixels at `ratio`, transparent around it.
QPixmap discPixmap(const QImage& image, int diameter, qreal ratio);
