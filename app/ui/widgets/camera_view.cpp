/*
 * Keeps the latest picture and gives derived views a helper that paints it behind their own
 * drawing.
 */
#include "ui/widgets/camera_view.h"

#include <QPainter>

using namespace Qt::StringLiterals;

CameraView::CameraView(QWidget* parent) : QWidget(parent) {
    setObjectName(u"vueScan"_s);
}

void CameraView::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void CameraView::paintPicture(QPainter& p, bool withPicture) const {
    p.fillRect(rect(), Qt::black);
    if (!withPicture || m_picture.isNull())
        return;
    // A 640x480 picture in a 300x600 view scales to 800x600 and is drawn from x = -250, so both
    // sides are cropped equally.
    const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled),
                m_picture);
}
